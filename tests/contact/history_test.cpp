// The history of contacts on the contact form: the log dialog, the History page, and the entries
// the program writes by itself, played through the headless toolkit.
#include <gtest/gtest.h>

#include "agenda/agenda_form.h"
#include "contact/contact_form.h"
#include "contact/log_form.h"
#include "core/activity_store.h"
#include "core/day_serial.h"
#include "core/help_topics.h"
#include "followup/followup_scan.h"
#include "print/report.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"
#include "support/recording_messages.h"

namespace vt::test {
namespace {

constexpr const char* VT = "VT";
constexpr const char* CD = "CD";
constexpr const char* LG = "LG";
using CF = ContactForm;
using LF = LogForm;

// Fixture that runs the program against a seeded client database. The helpers below reopen that
// database file on a connection of their own, so the checks read what was actually written rather
// than what the forms still hold.
class HistoryTest : public ::testing::Test, public ProgramFixture {
 protected:
  // The entries of a client as stored, newest first, read through a connection of its own.
  std::vector<Activity> Entries(int recNum) {
    RecordingMessages messages;
    ClientStore store;
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros can only be used in
    // functions that return void. The tests call this after RunMain returns.
    EXPECT_TRUE(store.Open(folder.Str() + "Data/Clients.db3"));
    ActivityStore history(store, clock);
    std::vector<Activity> out;
    EXPECT_TRUE(history.ForClient(recNum, out).ok());
    return out;
  }
  // Reads one client row back by record number from the same file, to check the fields a form or
  // dialog was meant to save.
  ClientRecord Stored(int recNum) {
    RecordingMessages messages;
    ClientStore store;
    EXPECT_TRUE(store.Open(folder.Str() + "Data/Clients.db3"));
    ClientRecord rec;
    EXPECT_TRUE(store.ReadClient(recNum, rec).ok());
    return rec;
  }
  // The contact form's script is registered before the double-click on row 0, because that
  // double-click opens the form and the script must already be waiting to run inside it.
  void OpenFirst(HeadlessToolkit& h, HeadlessToolkit::Script script) {
    h.OnForm(CD, std::move(script));
    h.DoubleClickRow(VT, MainWindow::kList, 0);
  }
};

TEST_F(HistoryTest, LogDialogWritesTheEntryAndSetsTheFollowUpInTheSameStep) {
  const int acme = Seed({MakeClient("Acme", "Ann")})[0];
  // The serial for 22 June 2026, the follow-up date picked in the dialog. The stored entry and the
  // client row are both checked against it at the end.
  const int due = DayToSerial(6, 22, 2026);
  RunMain([&](HeadlessToolkit& h) {
    OpenFirst(h, [&](HeadlessToolkit& c) {
      EXPECT_EQ(c.ShownLayer(CD), CF::kNotesPage);
      EXPECT_TRUE(c.Showing(CD, CF::kNotesBox));
      EXPECT_FALSE(c.Showing(CD, CF::kHistoryList));
      c.OnForm(LG, [&](HeadlessToolkit& d) {
        EXPECT_EQ(d.Title(LG), LF::kLogTitle);
        EXPECT_EQ(d.RowTexts(LG, LF::kKind),
                  (std::vector<std::string>{"Call", "Meeting", "E-mail", "Note"}));
        EXPECT_FALSE(d.Enabled(LG, LF::kSave));  // nothing typed yet
        // The follow-up date stays disabled until the follow-up box is clicked below.
        EXPECT_FALSE(d.Enabled(LG, LF::kFollowDate));
        // Index 1 of the kind list is "Meeting", the kind the stored entry is checked for at the
        // end.
        d.ChooseItem(LG, LF::kKind, 1);
        d.Type(LG, LF::kText, "Showed the spring range; wants prices");
        d.Click(LG, LF::kFollowUp);
        EXPECT_TRUE(d.Enabled(LG, LF::kAction));
        d.PickDate(LG, LF::kFollowDate, 6, 22, 2026);
        d.Type(LG, LF::kAction, "Send prices");
        d.Click(LG, LF::kSave);
      });
      // The dialog script registered above runs when this key opens the dialog. The checks that
      // follow see the form after the dialog's Save.
      c.PressAccelerator(CD, "CTRL+L");
      // The form shows the follow-up the dialog set, and has nothing unsaved; the main list
      // shows it at once.
      EXPECT_TRUE(c.Check(CD, CF::kFollowUp));
      EXPECT_EQ(c.Text(CD, CF::kActionBox), "Send prices");
      EXPECT_FALSE(c.Enabled(CD, CF::kToolSave));
      EXPECT_EQ(c.Cell(VT, MainWindow::kList, 0, MainWindow::kFollowUpColumn), "2026-06-22");

      c.Click(CD, CF::kHistorySwitch);
      EXPECT_EQ(c.ShownLayer(CD), CF::kHistoryPage);
      EXPECT_TRUE(c.Showing(CD, CF::kHistoryList));
      // There are two rows: the logged meeting and the follow-up entry written with it. The
      // follow-up entry is listed on top, as the newer one.
      ASSERT_EQ(c.RowCount(CD, CF::kHistoryList), 2);
      EXPECT_EQ(c.Cell(CD, CF::kHistoryList, 0, 1), "Follow-up");
      EXPECT_EQ(c.Cell(CD, CF::kHistoryList, 0, 2), "Follow-up set for 2026-06-22: Send prices");
      // The dialog's date was left at today, so this is the fixture clock's moment, 15 June 2026
      // at 10:30.
      EXPECT_EQ(c.Cell(CD, CF::kHistoryList, 1, 0), "2026-06-15 10:30");
      EXPECT_EQ(c.Cell(CD, CF::kHistoryList, 1, 1), "Meeting");
      // The list adds the follow-up in parentheses, while the stored text checked below is only
      // what was typed.
      EXPECT_EQ(c.Cell(CD, CF::kHistoryList, 1, 2),
                "Showed the spring range; wants prices (next follow-up 2026-06-22: Send prices)");
      // Cancel writes nothing.
      c.OnForm(LG, [](HeadlessToolkit& d) {
        d.Type(LG, LF::kText, "never mind");
        d.Click(LG, LF::kCancel);
      });
      // The button opens the dialog, whose script types some text and then cancels; the row count
      // stays at 2.
      c.Click(CD, CF::kLogButton);
      EXPECT_EQ(c.RowCount(CD, CF::kHistoryList), 2);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  const std::vector<Activity> entries = Entries(acme);
  // Entries come newest first, so entries[1] is the meeting and entries[0] the automatic follow-up
  // entry.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].kind, ActivityKind::Meeting);
  EXPECT_EQ(entries[1].text, "Showed the spring range; wants prices");
  EXPECT_EQ(entries[1].followDate, due);
  const ClientRecord rec = Stored(acme);
  // The flag is stored as the text "1" and the date as the decimal text of the day serial.
  EXPECT_EQ(rec[Field::FollowFlag], "1");
  EXPECT_EQ(rec[Field::FollowDate], std::to_string(due));
  EXPECT_EQ(rec[Field::Action], "Send prices");
}

TEST_F(HistoryTest, TheMainListLogsAContactOfAnEarlierDayWithItsOutcomeAndLength) {
  const std::vector<int> ids = Seed({MakeClient("Acme"), MakeClient("Beta")});
  RunMain([&](HeadlessToolkit& h) {
    // Nothing selected: nothing to log.
    EXPECT_FALSE(h.Enabled(VT, MainWindow::kMenuLog));
    // Selecting row 1 (Beta) enables the menu item. The dialog opened from the main list logs
    // against that selected client, with no contact form open.
    h.SelectRows(VT, MainWindow::kList, {1});
    EXPECT_TRUE(h.Enabled(VT, MainWindow::kMenuLog));
    h.OnForm(LG, [&](HeadlessToolkit& d) {
      EXPECT_EQ(d.Opened().back().parent, VT);  // no contact form in between
      int month = 0, day = 0, year = 0;
      d.GetDate(LG, LF::kWhen, month, day, year);
      EXPECT_EQ(DayToSerial(month, day, year), Today());  // today unless told otherwise
      d.ChooseItem(LG, LF::kKind, 0);
      d.Type(LG, LF::kText, "Asked about the spring range");
      // A day to come is refused with a reason, and nothing typed is lost.
      d.PickDate(LG, LF::kWhen, 6, 20, 2026);
      d.Click(LG, LF::kSave);
      ASSERT_EQ(d.MessageBoxes().size(), 1u);
      EXPECT_EQ(d.MessageBoxes()[0].text,
                "A contact can be logged on today or an earlier day, not on 2026-06-20.");
      EXPECT_TRUE(d.IsOpen(LG));
      // So is a length that is no number of minutes.
      d.PickDate(LG, LF::kWhen, 6, 12, 2026);
      d.Type(LG, LF::kOutcome, "wants prices");
      d.Type(LG, LF::kMinutes, "half an hour");
      d.Click(LG, LF::kSave);
      ASSERT_EQ(d.MessageBoxes().size(), 2u);
      EXPECT_EQ(d.MessageBoxes()[1].text,
                "The length is a whole number of minutes, such as 15 (or nothing). It cannot be "
                "\"half an hour\".");
      EXPECT_EQ(d.Text(LG, LF::kText), "Asked about the spring range");
      // With 30 accepted, the dialog saves and closes.
      d.Type(LG, LF::kMinutes, "30");
      d.Click(LG, LF::kSave);
    });
    // The popup answer is queued before the right click, so the context menu picks the log item at
    // once. Row 1 is Beta, which produces the Call entry checked below.
    h.AnswerPopup(MainWindow::kMenuLog);
    h.RightClick(VT, MainWindow::kList, 1);
    // The menu's item does the same for the client selected.
    h.SelectRows(VT, MainWindow::kList, {0});
    // This dialog chooses no kind and leaves the length empty. Acme's entry is checked below for
    // the minutes only.
    h.OnForm(LG, [](HeadlessToolkit& d) {
      d.Type(LG, LF::kText, "Left a message");
      d.Click(LG, LF::kSave);
    });
    h.Click(VT, MainWindow::kMenuLog);
    h.Close(VT);
  });
  const std::vector<Activity> beta = Entries(ids[1]);
  ASSERT_EQ(beta.size(), 1u);
  EXPECT_EQ(beta[0].kind, ActivityKind::Call);
  // The day is the one picked in the dialog; the time of day comes from the clock at the moment of
  // logging.
  EXPECT_EQ(FormatMoment(beta[0].at), "2026-06-12 10:30");  // that day, at the time of logging
  EXPECT_EQ(beta[0].outcome, "wants prices");
  EXPECT_EQ(beta[0].minutes, 30);
  const std::vector<Activity> acme = Entries(ids[0]);
  ASSERT_EQ(acme.size(), 1u);
  EXPECT_EQ(FormatMoment(acme[0].at), "2026-06-15 10:30");
  // An empty length is stored as 0 minutes.
  EXPECT_EQ(acme[0].minutes, 0);
}

TEST_F(HistoryTest, HelpOnTheHistoryPageOpensTheHistoryTopic) {
  Seed({MakeClient("Acme")});
  RunMain([&](HeadlessToolkit& h) {
    OpenFirst(h, [&](HeadlessToolkit& c) {
      c.Click(CD, CF::kHistorySwitch);
      // F1 and the toolbar Help button on the History page each give the log-contact topic. F1
      // after switching back to the notes gives the existing-contact topic, making three requests
      // in that order.
      c.PressAccelerator(CD, "F1");
      c.Click(CD, CF::kToolHelp);
      c.Click(CD, CF::kHistorySwitch);  // back to the notes
      c.PressAccelerator(CD, "F1");
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  std::vector<int> topics;
  // help.shown holds each help request in the order it was made.
  for (const auto& r : help.shown) topics.push_back(r.context);
  EXPECT_EQ(topics, (std::vector<int>{help_context::kLogContact, help_context::kLogContact,
                                      help_context::kContactExisting}));
}

TEST_F(HistoryTest, HistoryPageListsNewestFirstAndCorrectsAndDeletesAfterAQuestion) {
  const int acme = Seed({MakeClient("Acme")})[0];
  {
    RecordingMessages messages;
    ClientStore store;
    ASSERT_TRUE(store.Open(folder.Str() + "Data/Clients.db3"));
    FixedClock at({2026, 6, 1, 10, 0, 0});
    ActivityStore history(store, at);
    ASSERT_TRUE(history.Add(acme, ActivityKind::Call, "first call").ok());
    // Moving the clock a day on makes the note the newer entry, so it is listed first.
    at.Set({2026, 6, 2, 11, 30, 0});
    ASSERT_TRUE(history.Add(acme, ActivityKind::Note, "two\nlines").ok());
  }
  RunMain([&](HeadlessToolkit& h) {
    OpenFirst(h, [&](HeadlessToolkit& c) {
      c.Click(CD, CF::kHistorySwitch);
      ASSERT_EQ(c.RowCount(CD, CF::kHistoryList), 2);
      // The newline in the stored text is shown as a space in the list cell.
      EXPECT_EQ(c.Cell(CD, CF::kHistoryList, 0, 2), "two lines");
      EXPECT_EQ(c.Cell(CD, CF::kHistoryList, 1, 0), "2026-06-01 10:00");
      EXPECT_FALSE(c.Enabled(CD, CF::kCorrectEntry));
      EXPECT_FALSE(c.Enabled(CD, CF::kDeleteEntry));

      // Row 1 is the older "first call"; selecting it enables Correct and Delete.
      c.ClickRow(CD, CF::kHistoryList, 1);
      EXPECT_TRUE(c.Enabled(CD, CF::kCorrectEntry));
      c.OnForm(LG, [](HeadlessToolkit& d) {
        EXPECT_EQ(d.Title(LG), LF::kCorrectTitle);
        EXPECT_EQ(d.Text(LG, LF::kText), "first call");
        // The correction dialog has no follow-up box.
        EXPECT_FALSE(d.Showing(LG, LF::kFollowUp));
        // A correction can change the kind and the day, and note the outcome and length.
        EXPECT_TRUE(d.Enabled(LG, LF::kKind));
        d.ChooseItem(LG, LF::kKind, 1);
        d.PickDate(LG, LF::kWhen, 6, 3, 2026);
        d.Type(LG, LF::kText, "first call, left a message");
        d.Type(LG, LF::kOutcome, "call back in May");
        d.Type(LG, LF::kMinutes, "20");
        d.Click(LG, LF::kSave);
      });
      // Kind 1 is Meeting. The day moves to 3 June while the entry keeps its 10:00 time.
      c.Click(CD, CF::kCorrectEntry);
      // Moved to 3 June at its time of day, it is now the newest.
      EXPECT_EQ(c.Rows(CD, CF::kHistoryList)[0],
                (std::vector<std::string>{
                    "2026-06-03 10:00", "Meeting",
                    "first call, left a message (outcome: call back in May; 20 min)"}));
      // Enter on an entry opens Correct... too.
      c.ClickRow(CD, CF::kHistoryList, 1);
      std::string opened;
      c.OnForm(LG, [&](HeadlessToolkit& d) {
        opened = d.Title(LG);
        d.Click(LG, LF::kCancel);
      });
      // Enter is expected to come back as key::kNone. The title captured by the script shows that
      // the Correct dialog opened.
      EXPECT_EQ(c.PressKey(CD, CF::kHistoryList, key::kEnter), key::kNone);
      EXPECT_EQ(opened, LF::kCorrectTitle);

      // "No" keeps the entry; "Yes" deletes it.
      c.ClickRow(CD, CF::kHistoryList, 1);
      ShownMsgBox asked;
      // The second argument picks the button answered, here "No". The box that was shown is
      // recorded into asked so its title can be checked.
      AnswerMsgBox(c, 2, &asked);
      c.Click(CD, CF::kDeleteEntry);
      EXPECT_EQ(asked.title, "Delete Entry?");
      EXPECT_EQ(c.RowCount(CD, CF::kHistoryList), 2);
      c.ClickRow(CD, CF::kHistoryList, 1);
      AnswerMsgBox(c, 1);
      c.Click(CD, CF::kDeleteEntry);
      EXPECT_EQ(c.RowCount(CD, CF::kHistoryList), 1);

      c.Click(CD, CF::kHistorySwitch);  // back to the notes
      EXPECT_TRUE(c.Showing(CD, CF::kNotesBox));
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  const std::vector<Activity> entries = Entries(acme);
  ASSERT_EQ(entries.size(), 1u);
  // Only the corrected entry remains, because the note was deleted.
  EXPECT_EQ(entries[0].text, "first call, left a message");
}

TEST_F(HistoryTest, NewClientIsLoggedOnceSavedAndNotBefore) {
  RunMain([&](HeadlessToolkit& h) {
    // This script runs in the empty contact form that the toolbar New click below opens.
    h.OnForm(CD, [&](HeadlessToolkit& c) {
      EXPECT_FALSE(c.Enabled(CD, CF::kLogButton));  // nothing to log against yet
      c.Type(CD, CF::kClientBox, "Zenith");
      c.Click(CD, CF::kFollowUp);
      c.PickDate(CD, CF::kFollowDate, 7, 1, 2026);
      // The first save writes the client, and only after it does the log button become available.
      c.Click(CD, CF::kToolSave);
      EXPECT_TRUE(c.Enabled(CD, CF::kLogButton));
      c.Click(CD, CF::kToolDone);
    });
    h.Click(VT, MainWindow::kToolNew);
    h.Close(VT);
  });
  // The first client written into an empty database gets record number 1. It has a Created entry
  // and a FollowUp entry, newest first.
  const std::vector<Activity> entries = Entries(1);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].kind, ActivityKind::Created);
  EXPECT_EQ(entries[0].kind, ActivityKind::FollowUp);
  // No action was typed, so the text ends at the date.
  EXPECT_EQ(entries[0].text, "Follow-up set for 2026-07-01");
}

TEST_F(HistoryTest, EditingTheFollowUpLogsWhatChangedAndNothingElse) {
  // Acme is seeded with a follow-up on 20 June 2026 and the flag "1".
  const int acme = Seed({MakeClient("Acme", "", "", DayToSerial(6, 20, 2026), "1")})[0];
  RunMain([&](HeadlessToolkit& h) {
    OpenFirst(h, [&](HeadlessToolkit& c) {
      // A phone-only save writes no entry, so only the two follow-up saves below count toward the
      // two entries.
      c.Type(CD, CF::kPhoneBox, "555-0100");  // not a follow-up change
      c.Click(CD, CF::kToolSave);
      c.PickDate(CD, CF::kFollowDate, 6, 25, 2026);
      c.Click(CD, CF::kToolSave);
      c.Click(CD, CF::kFollowUp);  // cleared
      c.Click(CD, CF::kToolSave);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  const std::vector<Activity> entries = Entries(acme);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].text, "Follow-up moved from 2026-06-20 to 2026-06-25");
  // Clearing the follow-up records the date it had.
  EXPECT_EQ(entries[0].text, "Follow-up cleared (was 2026-06-25)");
}

TEST_F(HistoryTest, SnoozeMovesTheFollowUpWithItsEntryAfterSavingTheEdits) {
  const int acme = Seed({MakeClient("Acme", "", "", DayToSerial(6, 10, 2026), "1")})[0];
  RunMain([&](HeadlessToolkit& h) {
    OpenFirst(h, [&](HeadlessToolkit& c) {
      EXPECT_TRUE(c.Enabled(CD, CF::kSnooze));
      // An unsaved edit is saved first ("&Yes, Save It"), then the follow-up moves to next
      // month, and the form shows where it went with nothing left to save.
      c.Type(CD, CF::kPhoneBox, "555-0100");
      AnswerMsgBox(c, 1);
      // The next-month choice is taken from today, 15 June, not from the follow-up's 10 June,
      // which gives 15 July.
      c.AnswerPopup(AgendaForm::kMenuNextMonth);
      c.Click(CD, CF::kSnooze);
      int month = 0, day = 0, year = 0;
      c.GetDate(CD, CF::kFollowDate, month, day, year);
      EXPECT_EQ(DayToSerial(month, day, year), DayToSerial(7, 15, 2026));
      EXPECT_FALSE(c.Enabled(CD, CF::kToolSave));
      EXPECT_EQ(c.Cell(VT, MainWindow::kList, 0, MainWindow::kFollowUpColumn), "2026-07-15");
      // "Continue Editing" leaves the follow-up where it is.
      c.Type(CD, CF::kPhoneBox, "555-0199");
      // Answer 3 keeps editing. The phone stays unsaved, the follow-up stays on 15 July, and no
      // entry is written.
      AnswerMsgBox(c, 3);
      c.Click(CD, CF::kSnooze);
      // A date of the user's choice.
      c.Click(CD, CF::kToolSave);
      c.OnForm("AS", [](HeadlessToolkit& d) {
        d.PickDate("AS", AgendaForm::kDatePicker, 9, 1, 2026);
        d.Click("AS", AgendaForm::kDateOk);
      });
      c.AnswerPopup(AgendaForm::kMenuDate);
      c.Click(CD, CF::kSnooze);
      // Without a follow-up there is nothing to snooze.
      c.Click(CD, CF::kFollowUp);
      EXPECT_FALSE(c.Enabled(CD, CF::kSnooze));
      c.Click(CD, CF::kFollowUp);
      // Unticking and ticking again leaves the form with unsaved changes, so Done asks, and answer
      // 2 discards them.
      AnswerMsgBox(c, 2);  // "&No, Don't Save"
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  const ClientRecord rec = Stored(acme);
  // 555-0199 was written by the toolbar save before the date snooze.
  EXPECT_EQ(rec[Field::Phone], "555-0199");
  EXPECT_EQ(rec[Field::FollowDate], std::to_string(DayToSerial(9, 1, 2026)));
  std::vector<std::string> texts;
  for (const Activity& a : Entries(acme)) texts.push_back(a.text);
  // Only the two snoozes that moved the date left entries. The phone saves and the cancelled
  // snooze left none.
  EXPECT_EQ(texts, (std::vector<std::string>{"Follow-up moved from 2026-07-15 to 2026-09-01",
                                             "Follow-up moved from 2026-06-10 to 2026-07-15"}));
  // Every queued answer must have been used.
  ExpectAllAnswersUsed(tk);
}

// Starts nothing; says the mail program started.
class StartedLauncher : public ProcessLauncher {
 public:
  // Reports a started, finished launch with exit code 0 without running anything, so the form
  // takes the mail as handed over.
  LaunchResult Launch(const std::vector<std::string>&, int) override {
    LaunchResult r;
    r.started = true;
    r.finished = true;
    r.exitCode = 0;
    return r;
  }
};

TEST_F(HistoryTest, MailHandedToTheMailProgramIsLogged) {
  const int acme = Seed({MakeClient("Acme", "Ann", "", 0, "", "ann@acme.com")})[0];
  StartedLauncher launcher;
  RunMain([&](HeadlessToolkit& h) {
    // The launcher is set before the contact form opens, so Send E-mail goes through it.
    program->Module<ContactForm>().UseLauncher(launcher);
    OpenFirst(h, [&](HeadlessToolkit& c) {
      c.Click(CD, CF::kSendEmail);
      c.Click(CD, CF::kToolDone);
    });
    h.Close(VT);
  });
  const std::vector<Activity> entries = Entries(acme);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, ActivityKind::Mailed);
  // No subject was given, which the entry notes as "(no subject)".
  EXPECT_EQ(entries[0].text, "Message handed to the mail client (no subject)");
}

TEST(FollowUpChangeText, SaysWhatHappenedToTheFollowUp) {
  // Builds a record with only the three follow-up fields set; a day of 0 leaves the date empty.
  auto rec = [](const char* flag, int day, const char* action) {
    ClientRecord r;
    r[Field::FollowFlag] = flag;
    r[Field::FollowDate] = day ? std::to_string(day) : "";
    r[Field::Action] = action;
    return r;
  };
  const int d1 = DayToSerial(3, 1, 2026), d2 = DayToSerial(3, 9, 2026);
  // Each row holds a before record, an after record and the expected text. With flag "0" on both
  // sides, changed dates and actions give no text, and an unchanged follow-up also gives an empty
  // text.
  const struct {
    ClientRecord before, after;
    const char* text;
  } cases[] = {
      {rec("0", d1, ""), rec("0", d2, "x"), ""},
      {rec("", 0, ""), rec("1", d1, "Call"), "Follow-up set for 2026-03-01: Call"},
      {rec("1", d1, "Call"), rec("0", d2, "Call"), "Follow-up cleared (was 2026-03-01)"},
      {rec("1", d1, "Call"), rec("1", d2, "Call"),
       "Follow-up moved from 2026-03-01 to 2026-03-09: Call"},
      {rec("1", d1, "Call"), rec("1", d1, "Visit"), "Follow-up on 2026-03-01 now: Visit"},
      {rec("1", d1, "Call"), rec("1", d1, ""), "Follow-up on 2026-03-01 now without action"},
      {rec("1", d1, "Call"), rec("1", d1, "Call"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FollowUpChangeText(c.before, c.after), c.text);
  // RolledForwardText names both days with "rolled forward" instead of "moved".
  EXPECT_EQ(RolledForwardText(d1, d2), "Follow-up rolled forward from 2026-03-01 to 2026-03-09");
}

TEST_F(HistoryTest, RollForwardMailAndPrintEachLeaveTheirEntry) {
  const int acme =
      Seed({MakeClient("Acme", "Ann", "", DayToSerial(6, 1, 2026), "1", "ann@acme.com")})[0];
  // Runs without the UI. This Program opens the store directly and gets its own history.
  Program& p = NewProgram();
  ASSERT_TRUE(p.store.Open(p.paths.ClientsPath()));
  // With today at 15 June, Acme's 1 June follow-up rolls forward to 15 June, and the entry is
  // written through p.history.
  const RollOutcome rolled = RollFollowDates(p.store, {acme}, Today(), &p.history);
  EXPECT_TRUE(rolled.ok);
  print::PrintRequest request;
  request.style = print::kStyleWithHistory;
  request.recNums = {acme};
  request.history = &p.history;
  request.preview = false;
  print::PrintEngine engine(printMeasurer, printed);
  RecordingMessages messages;
  // Printing with the history style and a history attached writes a Printed entry for each client
  // printed.
  ASSERT_TRUE(print::PrintClients(engine, p.store, clock, messages, request));
  // Closes this connection before Entries reads the file on its own.
  p.store.Close();

  const std::vector<Activity> entries = Entries(acme);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].kind, ActivityKind::FollowUp);
  EXPECT_EQ(entries[1].text, "Follow-up rolled forward from 2026-06-01 to 2026-06-15");
  EXPECT_EQ(entries[0].kind, ActivityKind::Printed);
  // The entry names the report by the caption at index 2 of kStyleCaptions.
  EXPECT_EQ(entries[0].text, "Report printed: " + std::string(print::kStyleCaptions[2]));
}

}  // namespace
}  // namespace vt::test
