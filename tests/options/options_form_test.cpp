/*
 * Drives the options dialog, form PS, which is opened from the menu of the main window, VT,
 * through the headless toolkit. The tests check its controls, the program's settings and help
 * context, and the VT3.ini file it writes. Each test runs inside RunMain, whose script plays the
 * main window. OpenOptions hands a nested script to the dialog, and AnswerMsgBox queues answers
 * for the "Changes Not Saved" question the dialog asks on close. Edits stay in the form's working
 * copy until Save copies them into program->settings and the ini file, which is why tests check
 * both before and after. IniBytes and IniSections read the file back, either raw or per section,
 * to check exact contents and key order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "mail/mapi_mail.h"
#include "options/options_form.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

constexpr const char* VT = "VT";
constexpr const char* PS = "PS";
using MW = MainWindow;
using OF = OptionsForm;

class OptionsFormTest : public ::testing::Test, public ProgramFixture {
 protected:
  // Opens the dialog from the main window's menu; `script` plays the user on it.
  void OpenOptions(HeadlessToolkit& h, HeadlessToolkit::Script script) {
    // The script must be registered before the click, because the menu command opens the form and
    // the toolkit runs the script as it does.
    h.OnForm(PS, std::move(script));
    h.Click(VT, MW::kMenuOptions);
  }

  // Reads VT3.ini from the fixture's folder byte for byte, line endings included, so comparing two
  // reads catches any rewrite.
  std::string IniBytes() const {
    std::ifstream in(folder.Str() + "VT3.ini", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // The keys of each section in file order, with their values.
  using Keys = std::vector<std::pair<std::string, std::string>>;
  // Keys that come before any [section] header go under the empty name. A duplicated key is kept
  // twice, so a Keys comparison catches repeats as well as order. For example,
  // "[User]\r\nName=Ann" gives {"User": {("Name", "Ann")}}.
  std::map<std::string, Keys> IniSections() const {
    std::map<std::string, Keys> sections;
    std::istringstream in(IniBytes());
    std::string line, section;
    while (std::getline(in, line)) {
      // Strips the CR of CRLF lines so the header and value checks see the bare text.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // size > 2 rejects "[]" as a header, and such a line, having no '=', is ignored.
      if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
        section = line.substr(1, line.size() - 2);
      } else if (auto eq = line.find('='); eq != std::string::npos) {
        sections[section].emplace_back(line.substr(0, eq), line.substr(eq + 1));
      }
    }
    return sections;
  }

  // Print-style radio ids are 5 apart starting at kFirstStyle, so k = 2 gives kFirstStyle + 10.
  static int StyleButton(int k) { return OF::kFirstStyle + 5 * k; }
};

TEST_F(OptionsFormTest, OpeningAndClosingWithoutChangesAsksNothingAndWritesNothing) {
  SetIni("User", "Name", "Ann");
  SetIni("Options", "PrintStyle", "3");
  SetIni("Options", "DoScan", "0");
  SetIni("Options", "ScanOnce", "1");
  SetIni("Backup", "BackupType", "2");
  SetIni("Backup", "BackupSequence", "4");
  SetIni("Backup", "BackupDOW", "6");
  RunMain([&](HeadlessToolkit& h) {
    // Taken inside RunMain, after start-up, so that only writes made by the dialog count.
    const std::string before = IniBytes();
    OpenOptions(h, [&](HeadlessToolkit& o) {
      EXPECT_EQ(o.Title(PS), "Ventaro Options");
      EXPECT_EQ(
          o.RowTexts(PS, OF::kPageList),
          (std::vector<std::string>{"Preferences", "Backups", "User", "Print Style", "Calendar"}));
      EXPECT_EQ(o.CurrentRow(PS, OF::kPageList), 0);
      EXPECT_EQ(o.ShownLayer(PS), OF::kPagePreferences);
      EXPECT_EQ(program->helpContext, OF::kHelpPreferences);
      // Save stays disabled, and Done reads "&Done", as long as nothing has been changed.
      EXPECT_FALSE(o.Enabled(PS, OF::kSave));
      EXPECT_EQ(o.Text(PS, OF::kDone), "&Done");
      // Filled from the settings: AutoUpdate and AutoNames default on.
      EXPECT_FALSE(o.Check(PS, OF::kDoScan));
      EXPECT_TRUE(o.Check(PS, OF::kScanOnce));
      EXPECT_FALSE(o.Enabled(PS, OF::kScanOnce));  // no start-up scan, nothing to limit
      EXPECT_TRUE(o.Check(PS, OF::kAutoUpdate));
      EXPECT_TRUE(o.Check(PS, OF::kAutoNames));
      EXPECT_EQ(o.CurrentRow(PS, OF::kBackupType), 2);
      EXPECT_EQ(o.CurrentRow(PS, OF::kBackupSequence), 4);
      EXPECT_EQ(o.CurrentRow(PS, OF::kBackupDOW), 6);
      EXPECT_EQ(o.Text(PS, OF::kNameBox), "Ann");
      // Exactly one style button is checked: the one matching PrintStyle 3.
      for (int k = 0; k < OF::kStyleCount; ++k) EXPECT_EQ(o.Check(PS, StyleButton(k)), k == 3);
      // Looking through the pages is not a change.
      o.ChooseItem(PS, OF::kPageList, 1);
      o.ChooseItem(PS, OF::kPageList, 2);
      o.ChooseItem(PS, OF::kPageList, 3);
      EXPECT_FALSE(o.Enabled(PS, OF::kSave));
      o.Click(PS, OF::kDone);
    });
    EXPECT_FALSE(h.IsOpen(PS));
    // Closing through the close box with no changes asks nothing, so no answer is queued and Close
    // reports the form closed.
    OpenOptions(h, [](HeadlessToolkit& o) { EXPECT_TRUE(o.Close(PS)); });
    EXPECT_EQ(IniBytes(), before);
    // With the dialog gone the help context reads 100 again, the same context F1 on the main
    // window uses in HelpFollowsThePageShown.
    EXPECT_EQ(program->helpContext, 100);
    h.Close(VT);
  });
  ExpectAllAnswersUsed(tk);
}

TEST_F(OptionsFormTest, TickingAndUntickingStillCountsAsAChangeAndNoDropsIt) {
  SetIni("Options", "DoScan", "1");
  SetIni("Options", "ScanOnce", "1");
  RunMain([&](HeadlessToolkit& h) {
    const std::string before = IniBytes();
    ShownMsgBox shown;
    OpenOptions(h, [&](HeadlessToolkit& o) {
      EXPECT_TRUE(o.Enabled(PS, OF::kScanOnce));
      o.Click(PS, OF::kDoScan);
      // The once-a-day choice is greyed out but keeps its tick.
      EXPECT_FALSE(o.Enabled(PS, OF::kScanOnce));
      EXPECT_TRUE(o.Check(PS, OF::kScanOnce));
      EXPECT_TRUE(o.Enabled(PS, OF::kSave));
      // Once anything changes, Done turns into a cancel button.
      EXPECT_EQ(o.Text(PS, OF::kDone), "&Cancel");
      // Unticking back to the starting value still leaves Save enabled, so a change counts even
      // when the net result equals the settings.
      o.Click(PS, OF::kDoScan);
      EXPECT_TRUE(o.Enabled(PS, OF::kScanOnce));
      EXPECT_TRUE(o.Enabled(PS, OF::kSave));
      // Answer 2 is "&No": the dialog closes, and both the file and settings.DoScan keep their old
      // values.
      AnswerMsgBox(o, 2, &shown);
      o.Click(PS, OF::kDone);
      EXPECT_FALSE(o.IsOpen(PS));
    });
    EXPECT_EQ(shown.parent, PS);
    EXPECT_EQ(shown.title, "Changes Not Saved");
    EXPECT_EQ(shown.message, "Save changes before you exit?");
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"&Yes", "&No", "&Cancel Exit"}));
    EXPECT_EQ(shown.focus, 1);
    EXPECT_EQ(IniBytes(), before);
    EXPECT_TRUE(program->settings.DoScan);
    h.Close(VT);
  });
  ExpectAllAnswersUsed(tk);
}

TEST_F(OptionsFormTest, FrequencyShowsItsListsAndTheReminderSwitchEnablesThem) {
  RunMain([&](HeadlessToolkit& h) {
    OpenOptions(h, [&](HeadlessToolkit& o) {
      o.ChooseItem(PS, OF::kPageList, 1);
      EXPECT_EQ(program->helpContext, OF::kHelpBackups);
      EXPECT_FALSE(o.Enabled(PS, OF::kBackupType));
      o.Click(PS, OF::kEnableBackup);
      EXPECT_TRUE(o.Enabled(PS, OF::kBackupType));
      EXPECT_EQ(o.RowTexts(PS, OF::kBackupType),
                (std::vector<std::string>{"Daily", "Weekly", "Monthly"}));
      EXPECT_EQ(o.RequestTooltip(PS, OF::kBackupType), "Select the frequency for backup reminders");

      struct Case {
        int frequency;
        bool every, week, day;
      };
      // This table sets which controls show for each frequency: the every-label, the week-of-month
      // list and the day-of-week list. Weekly shows the label and the day, Monthly shows the week
      // and the day, and Daily shows none.
      const Case cases[] = {{OF::kWeekly, true, false, true},
                            {OF::kMonthly, false, true, true},
                            {OF::kDaily, false, false, false}};
      for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        o.ChooseItem(PS, OF::kBackupType, c.frequency);
        EXPECT_EQ(o.Showing(PS, OF::kEveryLabel), c.every);
        EXPECT_EQ(o.Showing(PS, OF::kBackupSequence), c.week);
        EXPECT_EQ(o.Showing(PS, OF::kBackupDOW), c.day);
        // Choosing in the lists changes only the working copy, so settings.BackupType stays at 0.
        EXPECT_EQ(program->settings.BackupType, 0);  // nothing saved yet
      }

      // Turning the reminder off and on again must keep the Monthly, 4, 4 choices, which the ini
      // values after Save confirm.
      o.ChooseItem(PS, OF::kBackupType, OF::kMonthly);
      o.ChooseItem(PS, OF::kBackupSequence, 4);
      o.ChooseItem(PS, OF::kBackupDOW, 4);
      o.Click(PS, OF::kEnableBackup);  // reminder off
      for (int id : {OF::kBackupType, OF::kBackupSequence, OF::kBackupDOW})
        EXPECT_FALSE(o.Enabled(PS, id)) << id;
      o.Click(PS, OF::kEnableBackup);  // and on again
      for (int id : {OF::kBackupType, OF::kBackupSequence, OF::kBackupDOW})
        EXPECT_TRUE(o.Enabled(PS, id)) << id;
      o.Click(PS, OF::kSave);
      EXPECT_FALSE(o.IsOpen(PS));
    });
    h.Close(VT);
  });
  // Monthly is row 2 of Daily, Weekly, Monthly, hence "2".
  EXPECT_EQ(Ini("Backup", "BackupType"), "2");
  EXPECT_EQ(Ini("Backup", "BackupSequence"), "4");
  EXPECT_EQ(Ini("Backup", "BackupDOW"), "4");
  EXPECT_EQ(Ini("Backup", "EnableBackup"), "1");
}

TEST_F(OptionsFormTest, TheReminderOffShowsTheFrequencyListsDisabled) {
  SetIni("Backup", "BackupType", "1");
  RunMain([&](HeadlessToolkit& h) {
    OpenOptions(h, [&](HeadlessToolkit& o) {
      o.ChooseItem(PS, OF::kPageList, 1);
      // With BackupType 1, which is Weekly, the lists shown follow the type even though the
      // reminder is off and they are disabled.
      EXPECT_TRUE(o.Showing(PS, OF::kEveryLabel));
      EXPECT_TRUE(o.Showing(PS, OF::kBackupDOW));
      EXPECT_FALSE(o.Showing(PS, OF::kBackupSequence));
      EXPECT_FALSE(o.Enabled(PS, OF::kBackupType));
      EXPECT_FALSE(o.Enabled(PS, OF::kBackupDOW));
      o.Click(PS, OF::kDone);
    });
    h.Close(VT);
  });
}

TEST_F(OptionsFormTest, NameIsSavedTrimmedAndRetitlesTheMainWindowAtOnce) {
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_EQ(h.Title(VT), "Ventaro");
    OpenOptions(h, [&](HeadlessToolkit& o) {
      o.ChooseItem(PS, OF::kPageList, 2);
      EXPECT_EQ(program->helpContext, OF::kHelpUser);
      // Entering the User page puts the focus in the name box, marked by the kFocusBack
      // background.
      EXPECT_EQ(o.Focus(PS), OF::kNameBox);
      EXPECT_EQ(o.BackColor(PS, OF::kNameBox), OF::kFocusBack);
      o.Type(PS, OF::kNameBox, "  James  ");
      // Leaving the name box trims it and moves the highlight to the email box; -1 is the plain
      // background.
      o.Focus(PS, OF::kEmailBox);  // leaving the field trims it
      EXPECT_EQ(o.Text(PS, OF::kNameBox), "James");
      EXPECT_EQ(o.BackColor(PS, OF::kNameBox), -1);
      EXPECT_EQ(o.BackColor(PS, OF::kEmailBox), OF::kFocusBack);
      o.Click(PS, OF::kSave);
    });
    // A name ending in s takes only an apostrophe, as in "James' Ventaro", while "Ann" gives
    // "Ann's Ventaro" in the next test.
    EXPECT_EQ(h.Title(VT), "James' Ventaro");
    EXPECT_EQ(program->settings.UserName, "James");

    // A cleared name is saved, but the title stays until the next start.
    OpenOptions(h, [&](HeadlessToolkit& o) {
      o.ChooseItem(PS, OF::kPageList, 2);
      o.Type(PS, OF::kNameBox, "");
      o.Click(PS, OF::kSave);
    });
    EXPECT_EQ(h.Title(VT), "James' Ventaro");
    EXPECT_EQ(program->settings.UserName, "");
    h.Close(VT);
  });
  EXPECT_EQ(Ini("User", "Name", "?"), "");
}

TEST_F(OptionsFormTest, YesInTheClosingQuestionSavesTheFieldStillBeingEdited) {
  RunMain([&](HeadlessToolkit& h) {
    OpenOptions(h, [&](HeadlessToolkit& o) {
      o.ChooseItem(PS, OF::kPageList, 2);
      o.Type(PS, OF::kNameBox, " Ann ");
      EXPECT_EQ(o.Focus(PS), OF::kNameBox);  // the close box leaves the focus where it is
      // Answer 1 is "&Yes": the untrimmed " Ann " still being edited is trimmed and saved, as the
      // ini value shows.
      AnswerMsgBox(o, 1);
      EXPECT_TRUE(o.Close(PS));
    });
    EXPECT_EQ(h.Title(VT), "Ann's Ventaro");
    h.Close(VT);
  });
  EXPECT_EQ(Ini("User", "Name"), "Ann");
  ExpectAllAnswersUsed(tk);
}

TEST_F(OptionsFormTest, CancelExitKeepsTheDialogAndItsChanges) {
  RunMain([&](HeadlessToolkit& h) {
    OpenOptions(h, [&](HeadlessToolkit& o) {
      // Two changes, AsktoExit and print style 2, must both survive the cancelled exits below.
      o.Click(PS, OF::kAsktoExit);
      o.ChooseItem(PS, OF::kPageList, 3);
      o.Click(PS, StyleButton(2));
      // Answer 3, "&Cancel Exit", makes Close return false. The same answer after Done also leaves
      // the dialog open on the same page.
      AnswerMsgBox(o, 3);
      EXPECT_FALSE(o.Close(PS));
      AnswerMsgBox(o, 3);
      o.Click(PS, OF::kDone);
      EXPECT_TRUE(o.IsOpen(PS));
      EXPECT_TRUE(o.Enabled(PS, OF::kSave));
      EXPECT_EQ(o.Text(PS, OF::kDone), "&Cancel");
      EXPECT_TRUE(o.Check(PS, StyleButton(2)));
      EXPECT_EQ(o.ShownLayer(PS), OF::kPagePrintStyle);
      // working() holds the edits, while settings keeps the saved values until Save.
      EXPECT_TRUE(program->Module<OF>().working().AsktoExit);
      EXPECT_EQ(program->Module<OF>().working().PrintStyle, 2);
      EXPECT_FALSE(program->settings.AsktoExit);
      o.Click(PS, OF::kSave);
    });
    EXPECT_TRUE(program->settings.AsktoExit);
    AnswerMsgBox(h, 1);  // the main window now asks before it closes
    h.Close(VT);
  });
  EXPECT_EQ(Ini("Options", "AsktoExit"), "1");
  EXPECT_EQ(Ini("Options", "PrintStyle"), "2");
  ExpectAllAnswersUsed(tk);
}

TEST_F(OptionsFormTest, HelpFollowsThePageShown) {
  RunMain([&](HeadlessToolkit& h) {
    OpenOptions(h, [&](HeadlessToolkit& o) {
      o.PressAccelerator(PS, "F1");
      o.ChooseItem(PS, OF::kPageList, 2);
      o.PressAccelerator(PS, "F1");
      o.ChooseItem(PS, OF::kPageList, 3);
      o.Click(PS, OF::kHelp);
      o.ChooseItem(PS, OF::kPageList, 1);
      o.PressAccelerator(PS, "F1");
      o.Click(PS, OF::kDone);
    });
    h.PressAccelerator(VT, "F1");
    h.Close(VT);
  });
  std::vector<int> contexts;
  for (const auto& shown : help.shown) contexts.push_back(shown.context);
  // The order is F1 on Preferences, F1 on User, the Help button on Print Style, F1 on Backups, and
  // then F1 on the main window after the dialog closed.
  EXPECT_EQ(contexts, (std::vector<int>{400, 490, 420, 310, 100}));
}

TEST_F(OptionsFormTest, EnterMovesOnAndEscapeIsIgnoredExceptOnTheScanDatesBox) {
  RunMain([&](HeadlessToolkit& h) {
    OpenOptions(h, [&](HeadlessToolkit& o) {
      struct Case {
        int page, id;
      };
      // Pages here are 1-based, hence c.page - 1 when choosing the row.
      const Case cases[] = {{1, OF::kDoScan},    {1, OF::kAutoUpdate}, {2, OF::kEnableBackup},
                            {2, OF::kAutoNames}, {3, OF::kNameBox},    {3, OF::kEmailBox},
                            {4, StyleButton(0)}, {4, StyleButton(4)}};
      for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        o.ChooseItem(PS, OF::kPageList, c.page - 1);
        EXPECT_EQ(o.PressKey(PS, c.id, key::kEscape), key::kNone);
        // Escape is swallowed so it cannot close the dialog, and Enter comes back as Tab so it
        // moves to the next control.
        EXPECT_EQ(o.PressKey(PS, c.id, key::kEnter), key::kTab);
      }
      // The drop-down lists, enabled with the reminder on.
      o.ChooseItem(PS, OF::kPageList, 1);
      o.Click(PS, OF::kEnableBackup);
      // Choosing Monthly makes all three lists visible, so each one can receive keys.
      o.ChooseItem(PS, OF::kBackupType, OF::kMonthly);
      for (int id : {OF::kBackupType, OF::kBackupSequence, OF::kBackupDOW}) {
        EXPECT_EQ(o.PressKey(PS, id, key::kEscape), key::kNone) << id;
        EXPECT_EQ(o.PressKey(PS, id, key::kEnter), key::kTab) << id;
      }
      o.ChooseItem(PS, OF::kPageList, 0);
      // On kScanDates, Enter passes through unchanged instead of becoming Tab.
      EXPECT_EQ(o.PressKey(PS, OF::kScanDates, key::kEnter), key::kEnter);
      // Escape there is the dialog's close request, which asks about the change above.
      AnswerMsgBox(o, 2);
      EXPECT_EQ(o.PressKey(PS, OF::kScanDates, key::kEscape), key::kEscape);
      EXPECT_FALSE(o.IsOpen(PS));
    });
    h.Close(VT);
  });
  ExpectAllAnswersUsed(tk);
}

TEST_F(OptionsFormTest, SaveWritesExactlyTheOptionsKeysInTheirOrder) {
  RunMain([&](HeadlessToolkit& h) {
    OpenOptions(h, [&](HeadlessToolkit& o) {
      o.Click(PS, OF::kDoScan);
      o.Click(PS, OF::kRollPastDue);
      o.ChooseItem(PS, OF::kPageList, 2);
      o.Type(PS, OF::kNameBox, "Chris");
      o.Type(PS, OF::kEmailBox, " chris@example.com ");
      o.ChooseItem(PS, OF::kPageList, 3);
      o.Click(PS, StyleButton(4));
      o.Click(PS, OF::kSave);
      EXPECT_FALSE(o.IsOpen(PS));
    });
    const auto sections = IniSections();
    // Name and email are trimmed on save. sections.at throws when a section is missing, which
    // fails the test.
    EXPECT_EQ(sections.at("User"), (Keys{{"Name", "Chris"}, {"Email", "chris@example.com"}}));
    // Comparing whole Keys checks every key in order, so an extra, missing or reordered key fails.
    EXPECT_EQ(sections.at("Options"), (Keys{{"PrintStyle", "4"},
                                            {"DoScan", "1"},
                                            {"ScanOnce", "0"},
                                            {"RollPastDue", "1"},
                                            {"AsktoExit", "0"},
                                            {"AutoUpdate", "1"},
                                            {"ScanDates", "0"}}));
    // The Backups page was not touched, yet its keys are written too, with their current values.
    EXPECT_EQ(sections.at("Backup"), (Keys{{"BackupType", "0"},
                                           {"BackupSequence", "0"},
                                           {"BackupDOW", "0"},
                                           {"EnableBackup", "0"},
                                           {"AutoNames", "1"}}));
    h.Close(VT);
  });
}

TEST_F(OptionsFormTest, AValidAddressSavedEnablesTheEmailCommandAtOnce) {
  // The single client has an email address, so the command's state can depend only on the sender's
  // address.
  Seed({MakeClient("Acme", "", "", 0, "", "sales@acme.com")});
  RunMain([&](HeadlessToolkit& h) {
    Program& p = *program;
    MW& main = p.Module<MW>();
    // Installs the mail hooks only when none are set, so the Email command is enabled exactly when
    // AllSelectedHaveEmail returns 1.
    if (!main.hooks.allHaveEmail) {  // the mail commands as the program plugs them in
      main.hooks.emailSelected = [] {};
      main.hooks.allHaveEmail = [&p](const std::vector<int>& recNums) {
        return AllSelectedHaveEmail(p.store, p, recNums) == 1;
      };
    }
    h.SelectRows(VT, MW::kList, {0});
    EXPECT_FALSE(h.Enabled(VT, MW::kMenuEmail));  // no sender address yet
    OpenOptions(h, [&](HeadlessToolkit& o) {
      o.ChooseItem(PS, OF::kPageList, 2);
      o.Type(PS, OF::kEmailBox, "me@example.com ");
      o.Click(PS, OF::kSave);
    });
    // Saving marks the address valid and enables the Email menu and toolbar commands at once,
    // without the row being selected again.
    EXPECT_TRUE(p.settings.EmailValid);
    EXPECT_TRUE(h.Enabled(VT, MW::kMenuEmail));
    EXPECT_TRUE(h.Enabled(VT, MW::kToolEmail));
    h.Close(VT);
  });
}

}  // namespace
}  // namespace vt::test
