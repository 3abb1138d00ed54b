// The follow-up calendar played through the headless toolkit: the export dialog, the calendar
// file kept up to date after changes, the reminders through a recording notifier and the
// options page; and the plain logic under them (filters, schedule, settings, change notices).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/calendar_form.h"
#include "calendar/calendar_options_form.h"
#include "calendar/calendar_settings.h"
#include "calendar/followup_feed.h"
#include "calendar/reminders.h"
#include "core/client_store.h"
#include "core/day_serial.h"
#include "followup/followup_form.h"
#include "followup/followup_scan.h"
#include "options/options_form.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"
#include "support/recording_messages.h"

namespace vt::test {
namespace {

// Form keys for the headless toolkit; the tests pair VT with main window controls, CX with
// CalendarForms controls, SR with FollowUpForms controls and PS with the options page controls.
constexpr const char* VT = "VT";
constexpr const char* CX = "CX";
constexpr const char* SR = "SR";
constexpr const char* PS = "PS";
using MW = MainWindow;
using CF = CalendarForms;
using OP = CalendarOptionsPage;

// Reads in binary so the CRLF line ends the calendar checks look for come back unchanged; a file
// that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Restarts the search one past each match, so overlapping matches count too: "aaa" searched for
// "aa" gives 2.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// A notifier that keeps what it was asked to show.
class RecordingNotifier : public DesktopNotifier {
 public:
  // Every notice is kept in order, but only the latest click handler, so calling click runs the
  // action of the last notice shown.
  void Show(const Notice& notice, std::function<void()> activated) override {
    shown.push_back(notice);
    click = std::move(activated);
  }
  std::vector<Notice> shown;
  std::function<void()> click;
};

// Each test seeds clients and settings before the program starts, then drives the forms through
// OnForm handlers registered before the click that opens each form.
class CalendarTest : public ::testing::Test, public ProgramFixture {
 protected:
  // Due yesterday, today and in a week; on without a date; a past date with the follow-up off.
  void SeedClients() {
    // Dates are day serials, so today - 1 is yesterday and 0 leaves the date empty; the last
    // argument "1" turns the follow-up on and "0" turns it off. Three of the five have the
    // follow-up on and a date, so three calendar events are expected until something changes.
    const int today = Today();
    recNums = Seed({MakeClient("Yesterday Co", "Yuri", "555-0101", today - 1, "1"),
                    MakeClient("Today, Inc.", "Tina", "555-0102", today, "1", "tina@today.example"),
                    MakeClient("Next Week Ltd", "Ned", "555-0103", today + 7, "1"),
                    MakeClient("Undated", "Una", "555-0104", 0, "1"),
                    MakeClient("Unflagged", "Ulf", "555-0105", today - 3, "0")});
  }

  // Set before RunMain so the program starts with the calendar file kept at this path.
  void KeepFeed(const std::string& path) {
    SetIni("Calendar", "KeepFeed", "1");
    SetIni("Calendar", "FeedPath", path);
  }

  // Lets the event loop hand the change to the calendar file, waits for the helper thread to
  // write it and lets the event loop take its outcome.
  void Settle(HeadlessToolkit& h) {
    h.DoEvents();
    program->Module<CF>().WaitForFeed();
    // Without this second pass a failed write would not yet show in MessageBoxes when a test
    // counts them.
    h.DoEvents();
  }

  // Selects the main list rows of these clients.
  void SelectClients(HeadlessToolkit& h, const std::vector<std::string>& names) {
    // Each name is matched against every row text, so a name found in two rows selects both and a
    // name not found selects nothing.
    std::vector<int> rows;
    const auto texts = h.RowTexts(VT, MW::kList);
    for (const auto& name : names)
      for (std::size_t r = 0; r < texts.size(); ++r)
        if (texts[r] == name) rows.push_back(static_cast<int>(r));
    h.SelectRows(VT, MW::kList, rows);
  }

  // Filled in the order SeedClients lists the clients, so recNums[0] is Yesterday Co and
  // recNums[4] is Unflagged.
  std::vector<int> recNums;
};

// ------------------------------------------------------------------------- the export dialog

TEST_F(CalendarTest, ExportDialogWritesTheSelectedClientsFollowUps) {
  SeedClients();
  const std::string target = folder.File("out/selected.ics");
  // The folder must exist before the save, since the export writes into it and does not create it.
  std::filesystem::create_directories(folder.Path() / "out");
  RunMain([&](HeadlessToolkit& h) {
    EXPECT_TRUE(h.Enabled(VT, MW::kMenuCalendarExport));
    SelectClients(h, {"Today, Inc.", "Next Week Ltd", "Unflagged"});
    // Registered before the menu click below, because the handler runs when the dialog opens
    // during that click.
    h.OnForm(CX, [&](HeadlessToolkit& d) {
      EXPECT_EQ(d.Title(CX), "Export Follow-ups to Calendar");
      EXPECT_EQ(d.Opened().back().parent, VT);
      // Counts the three selected rows, including Unflagged, although its follow-up is off.
      EXPECT_EQ(d.Text(CX, CF::kSelected), "&Selected clients only (3 clients)");
      EXPECT_TRUE(d.Check(CX, CF::kSelected));  // several selected: the selection is meant
      EXPECT_FALSE(d.Enabled(CX, CF::kFromPicker));
      // Queued before Export, which shows the save dialog that takes this answer.
      d.AnswerFileDialog(target);
      d.Click(CX, CF::kExport);
    });
    h.Click(VT, MW::kMenuCalendarExport);
    ASSERT_FALSE(h.FileDialogsShown().empty());
    EXPECT_TRUE(h.FileDialogsShown().back().save);
    // The save dialog offers this file name before any answer is given.
    EXPECT_EQ(h.FileDialogsShown().back().desc.file, "followups.ics");
    ASSERT_FALSE(h.MessageBoxes().empty());
    // Only two of the three selected are exported, since Unflagged's follow-up is off. The 48
    // characters are the 30 of "2 follow-ups were exported to " plus the first 18 of the path.
    EXPECT_EQ(h.MessageBoxes().back().text.substr(0, 48),
              "2 follow-ups were exported to " + target.substr(0, 18));
    h.Close(VT);
  });
  const std::string ics = ReadFile(target);
  EXPECT_EQ(Count(ics, "BEGIN:VEVENT"), 2);
  // The comma in the client name is written escaped as "\," and each line ends in CRLF.
  EXPECT_NE(ics.find("SUMMARY:Follow up: Today\\, Inc.\r\n"), std::string::npos);
  EXPECT_NE(ics.find("SUMMARY:Follow up: Next Week Ltd\r\n"), std::string::npos);
  EXPECT_NE(ics.find("E-mail: tina@today.example"), std::string::npos);
  // Yesterday Co was not selected, so it has no event.
  EXPECT_EQ(ics.find("Yesterday"), std::string::npos);
  // The folder of the last export is remembered, with a trailing slash.
  EXPECT_EQ(Ini("Calendar", "ExportFolder"), folder.Str() + "out/");
}

TEST_F(CalendarTest, ExportDialogTakesADateRangeAndRefusesOneBackwards) {
  SeedClients();
  const std::string target = folder.File("range.ics");
  RunMain([&](HeadlessToolkit& h) {
    h.OnForm(CX, [&](HeadlessToolkit& d) {
      // With no rows selected the dialog starts on all clients.
      EXPECT_TRUE(d.Check(CX, CF::kAll));
      EXPECT_FALSE(d.Enabled(CX, CF::kSelected));  // nothing selected
      d.Click(CX, CF::kDays);
      EXPECT_TRUE(d.Enabled(CX, CF::kFromPicker));
      // From is today and To is yesterday, so the range runs backwards.
      const CalendarDate a = SerialToDay(Today()), b = SerialToDay(Today() - 1);
      d.PickDate(CX, CF::kFromPicker, a.month, a.day, a.year);
      d.PickDate(CX, CF::kToPicker, b.month, b.day, b.year);
      d.Click(CX, CF::kExport);  // backwards: said, and the dialog stays
      EXPECT_TRUE(d.IsOpen(CX));
      EXPECT_NE(d.MessageBoxes().back().text.find("before the first"), std::string::npos);
      // The range is now today to a week ahead, both ends included, which takes in Today, Inc. and
      // Next Week Ltd.
      const CalendarDate c = SerialToDay(Today() + 7);
      d.PickDate(CX, CF::kToPicker, c.month, c.day, c.year);
      d.AnswerFileDialog(target);
      d.Click(CX, CF::kExport);
    });
    h.Click(VT, MW::kMenuCalendarExport);
    h.Close(VT);
  });
  const std::string ics = ReadFile(target);
  EXPECT_EQ(Count(ics, "BEGIN:VEVENT"), 2);  // today and next week, not yesterday
  EXPECT_EQ(ics.find("Yesterday"), std::string::npos);
}

TEST_F(CalendarTest, ExportWithNothingToExportWritesNoFile) {
  Seed({MakeClient("Undated", "Una", "", 0, "1")});
  RunMain([&](HeadlessToolkit& h) {
    h.OnForm(CX, [&](HeadlessToolkit& d) {
      // The only client has its follow-up on but date 0, so there is nothing to export: no save
      // dialog, only a message that counts it.
      d.Click(CX, CF::kExport);
      EXPECT_TRUE(d.FileDialogsShown().empty());
      EXPECT_NE(d.MessageBoxes().back().text.find("1 client has its follow-up on but no"),
                std::string::npos);
      // The dialog stays open after that message, so it must be cancelled to let the main window
      // close.
      d.Click(CX, CF::kCancel);
    });
    h.Click(VT, MW::kMenuCalendarExport);
    h.Close(VT);
  });
}

// --------------------------------------------------------------------- the calendar file

TEST_F(CalendarTest, CalendarFileFollowsEveryChangeOfTheClients) {
  SeedClients();
  const std::string feed = folder.File("feed/followups.ics");
  std::filesystem::create_directories(folder.Path() / "feed");
  KeepFeed(feed);
  RunMain([&](HeadlessToolkit& h) {
    Settle(h);  // opening the store wrote the file
    // Yesterday Co, Today, Inc. and Next Week Ltd; Undated has no date and Unflagged is off.
    EXPECT_EQ(Count(ReadFile(feed), "BEGIN:VEVENT"), 3);
    ClientStore& store = program->store;

    // Save: a follow-up turned on.
    ClientRecord rec;
    ASSERT_TRUE(store.ReadClient(recNums[4], rec));
    // Turning Unflagged on makes it a fourth event.
    rec[Field::FollowFlag] = "1";
    ASSERT_TRUE(store.SaveClient(rec, true, recNums[4]).saved);
    Settle(h);
    EXPECT_NE(ReadFile(feed).find("Follow up: Unflagged"), std::string::npos);

    // Roll forward: one transaction, one rewrite, the dates moved to today.
    const RollOutcome rolled = RollFollowDates(store, {recNums[0], recNums[4]}, Today());
    // Both dates become today, so three events start today: Yesterday Co, Unflagged and Today,
    // Inc.
    ASSERT_TRUE(rolled.ok);
    Settle(h);
    // The event date is built from FormatDay by keeping characters 0-3, 5-6 and 8-9, dropping the
    // separators at 4 and 7.
    EXPECT_EQ(Count(ReadFile(feed), "DTSTART;VALUE=DATE:" + FormatDay(Today()).substr(0, 4) +
                                        FormatDay(Today()).substr(5, 2) +
                                        FormatDay(Today()).substr(8, 2)),
              3);

    // Delete through the main window.
    SelectClients(h, {"Next Week Ltd"});
    // Queued before the click so the message box raised by the delete takes this answer.
    AnswerMsgBox(h, 1);
    h.Click(VT, MW::kMenuDelete);
    Settle(h);
    EXPECT_EQ(ReadFile(feed).find("Next Week"), std::string::npos);

    // An import in batches: nothing written while the batch is open, once at its commit.
    ASSERT_EQ(store.BeginBatch(), 0);
    ASSERT_EQ(store.InsertQuietly(MakeClient("Imported", "", "", Today() + 2, "1")), SQLITE_OK);
    // Settling while the batch is open shows that the uncommitted insert starts no rewrite.
    Settle(h);
    EXPECT_EQ(ReadFile(feed).find("Imported"), std::string::npos);
    ASSERT_EQ(store.CommitBatch(), 0);
    Settle(h);
    EXPECT_NE(ReadFile(feed).find("Follow up: Imported"), std::string::npos);

    // A restore puts a new file in place and opens it.
    store.Close();
    // With the file removed, Open succeeds on a store with no clients, and the reopened notice
    // rewrites the file with no events.
    std::filesystem::remove(program->paths.ClientsPath());
    ASSERT_TRUE(store.Open(program->paths.ClientsPath()));
    Settle(h);
    EXPECT_EQ(Count(ReadFile(feed), "BEGIN:VEVENT"), 0);
    h.Close(VT);
  });
  // No temporary file is left beside it.
  int files = 0;
  // Only entries are counted; the feed file itself should be the single one.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "feed")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(CalendarTest, CalendarFileOffWritesNothing) {
  SeedClients();
  RunMain([&](HeadlessToolkit& h) {
    Settle(h);
    h.Close(VT);
  });
  // Without KeepFeed nothing is written, not even at the default path beside the data folder that
  // the options page offers.
  EXPECT_FALSE(std::filesystem::exists(folder.File("followups.ics")));
}

TEST_F(CalendarTest, CalendarFileThatCannotBeWrittenIsSaidOnce) {
  SeedClients();
  // The "missing" folder is never created, so every write of the file fails.
  KeepFeed(folder.File("missing/followups.ics"));
  RunMain([&](HeadlessToolkit& h) {
    Settle(h);
    ClientRecord rec;
    ASSERT_TRUE(program->store.ReadClient(recNums[0], rec));
    // A second failed write, after the one at start-up, which still adds no second message.
    ASSERT_TRUE(program->store.SaveClient(rec, true, recNums[0]).saved);
    Settle(h);
    int said = 0;
    // Each matching title adds 1, since the bool converts to 0 or 1.
    for (const auto& m : h.MessageBoxes()) said += m.title == "Calendar File Not Updated";
    EXPECT_EQ(said, 1);
    h.Close(VT);
  });
}

TEST(CalendarFeed, DefaultFileIsBesideTheDataFolderInEitherLayout) {
  const Paths portable = Paths::ForAppFolder("/opt/vt/");
  // In the app-folder layout the file sits beside the program folder.
  EXPECT_EQ(DefaultFeedPath(portable), "/opt/vt/followups.ics");
  PathEnvironment env;
  env.home = "/home/sam";
  env.xdgDataHome = "/home/sam/.local/share";
  env.xdgConfigHome = "/home/sam/.config";
  const TempFolder tree;
  std::filesystem::create_directories(tree.Path() / "bin");
  std::filesystem::create_directories(tree.Path() / "share/ventaro/Help");
  std::filesystem::create_directories(tree.Path() / "share/ventaro/Images");
  // A bin folder beside share/ventaro/Help and share/ventaro/Images makes ChoosePaths pick the
  // installed layout, and the file then goes under the XDG data home, not under the tree.
  const Paths installed = ChoosePaths(tree.Str() + "bin", {}, env);
  ASSERT_TRUE(installed.Installed);
  EXPECT_EQ(DefaultFeedPath(installed), "/home/sam/.local/share/Ventaro/followups.ics");
}

TEST(CalendarFeed, StoreTellsOfCommittedChangesOnly) {
  TempFolder folder;
  RecordingMessages messages;
  ClientStore store;
  std::vector<ClientChanges> notices;
  const ClientStore::Subscription watch =
      store.Subscribe([&](const ClientChanges& c) { notices.push_back(c); });
  ASSERT_TRUE(store.Open(folder.File("c.db3")));
  ASSERT_EQ(notices.size(), 1u);  // a file opened
  EXPECT_TRUE(notices[0].reopened);
  const int a = store.SaveClient(MakeClient("A", "", "", 100, "1"), false, 0).recNum;
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].inserted, std::vector<int>{a});
  // The same name is refused, and a refused save sends no notice.
  EXPECT_FALSE(store.SaveClient(MakeClient("A"), false, 0).saved);  // a duplicate
  EXPECT_EQ(notices.size(), 2u);
  ASSERT_EQ(store.BeginBatch(), 0);
  ASSERT_EQ(store.SetFollowDate(a, 200), SQLITE_OK);
  int b = 0;
  ASSERT_EQ(store.InsertQuietly(MakeClient("B"), &b), SQLITE_OK);
  // Inside a batch the update and the insert send nothing yet.
  EXPECT_EQ(notices.size(), 2u);
  ASSERT_EQ(store.CommitBatch(), 0);
  ASSERT_EQ(notices.size(), 3u);  // one notice for the batch
  EXPECT_EQ(notices[2].updated, std::vector<int>{a});
  EXPECT_EQ(notices[2].inserted, std::vector<int>{b});
  {
    // Commits made while a hold lives are told once, when it ends.
    const ClientStore::NoticeHold hold(store);
    ASSERT_EQ(store.SetFollowDate(a, 300), SQLITE_OK);
    ASSERT_EQ(store.SetFollowDate(b, 300), SQLITE_OK);
    EXPECT_EQ(notices.size(), 3u);
  }
  ASSERT_EQ(notices.size(), 4u);
  // Both records come in one notice, in the order of their commits.
  EXPECT_EQ(notices[3].updated, (std::vector<int>{a, b}));
  ASSERT_EQ(store.BeginBatch(), 0);
  ASSERT_EQ(store.DeleteClient(a), SQLITE_OK);
  ASSERT_EQ(store.RollbackBatch(), SQLITE_OK);  // rolled back: no notice
  // Outside a batch the delete is told at once.
  ASSERT_EQ(store.DeleteClient(a), SQLITE_OK);
  ASSERT_EQ(notices.size(), 5u);
  EXPECT_EQ(notices[4].deleted, std::vector<int>{a});
  ASSERT_EQ(store.BeginBatch(), 0);
  ASSERT_EQ(store.DeleteClient(b), SQLITE_OK);
  store.Close();  // the batch is rolled back: no notice
  EXPECT_EQ(notices.size(), 5u);
}

// ---------------------------------------------------------------------------- reminders

TEST(Reminders, ScheduleRemindsAtStartNewDayAndTheTimeSet) {
  // All steps run in order against one schedule, because each answer depends on when it last
  // reminded. Minutes count from midnight: 540 is 09:00, 960 is 16:00 and -1 means no time set.
  const struct {
    LocalTime now;
    int minute;  // the time set
    bool due;
  } steps[] = {
      {{2026, 6, 15, 8, 0, 0}, 540, true},    // start-up
      {{2026, 6, 15, 8, 59, 0}, 540, false},  // before the time set
      {{2026, 6, 15, 9, 0, 0}, 540, true},    // the time set
      {{2026, 6, 15, 9, 30, 0}, 540, false},  // once a day
      {{2026, 6, 15, 17, 0, 0}, 960, true},   // a later time set, passed since: reminded once
      {{2026, 6, 15, 17, 1, 0}, 960, false},  //
      {{2026, 6, 16, 0, 0, 30}, 540, true},   // the day changes
      {{2026, 6, 16, 9, 1, 0}, 540, true},    // and that day's time
      {{2026, 6, 17, 10, 0, 0}, -1, true},    // new day, no time set
      {{2026, 6, 17, 23, 59, 0}, -1, false},  //
      {{2026, 6, 16, 12, 0, 0}, -1, true},    // the clock set back to another day
  };
  ReminderSchedule schedule;
  for (std::size_t i = 0; i < std::size(steps); ++i)
    EXPECT_EQ(schedule.Due(steps[i].now, steps[i].minute), steps[i].due) << "step " << i;

  ReminderSchedule late;  // a start after the time set: the start-up reminder covers the day
  EXPECT_TRUE(late.Due({2026, 6, 15, 10, 0, 0}, 540));
  // Noon is still the same day, and 09:00 passed before the start-up reminder.
  EXPECT_FALSE(late.Due({2026, 6, 15, 12, 0, 0}, 540));
}

TEST(Reminders, NoticeCountsTodayAndPastDue) {
  // One due today and three past due make four in the summary.
  const Notice n = ReminderNotice({1, 3});
  EXPECT_EQ(n.summary, "Ventaro: 4 follow-ups to make");
  EXPECT_EQ(n.body, "1 follow-up due today, 3 past due.");
  // The plural comes with a count of 2, and a zero count is still written out.
  EXPECT_EQ(ReminderNotice({2, 0}).body, "2 follow-ups due today, 0 past due.");
}

TEST_F(CalendarTest, ReminderAtStartUpAndItsClickShowsTheDueFollowUps) {
  SeedClients();
  RecordingNotifier notifier;
  // The recorder is put in before Run, so the start-up reminder already reaches it when the main
  // window opens.
  NewProgram().services.notifier = &notifier;
  tk.OnForm(VT, [&](HeadlessToolkit& h) {
    ASSERT_EQ(notifier.shown.size(), 1u);
    // Yesterday Co is past due and Today, Inc. is due today; Unflagged's past date is not counted,
    // since its follow-up is off.
    EXPECT_EQ(notifier.shown[0].body, "1 follow-up due today, 1 past due.");
    EXPECT_EQ(notifier.shown[0].actionLabel, "Show Follow-ups");
    CalendarTick(*program);  // the same day, no time reached: nothing more
    EXPECT_EQ(notifier.shown.size(), 1u);

    // Registered before the click, which opens the results form listing the due follow-ups.
    h.OnForm(SR, [&](HeadlessToolkit& r) {
      EXPECT_EQ(r.RowTexts(SR, FollowUpForms::kList),
                (std::vector<std::string>{"Yesterday Co", "Today, Inc."}));
      r.Click(SR, FollowUpForms::kExit);
    });
    notifier.click();

    // The next day brings the next reminder.
    clock.Set({2026, 6, 16, 0, 0, 30});
    CalendarTick(*program);
    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(notifier.shown[1].body, "0 follow-ups due today, 2 past due.");
    h.Close(VT);
  });
  program->Run();
  // Fails if any queued answer was never taken.
  ExpectAllAnswersUsed(tk);
}

TEST_F(CalendarTest, RemindersOffOrNothingDueShowNothing) {
  // The only follow-up is a week ahead, so nothing is due and no notice is shown.
  Seed({MakeClient("Next Week Ltd", "", "", Today() + 7, "1")});
  RecordingNotifier notifier;
  NewProgram().services.notifier = &notifier;
  tk.OnForm(VT, [&](HeadlessToolkit& h) { h.Close(VT); });
  program->Run();
  EXPECT_TRUE(notifier.shown.empty());

  // Reminders turned off before the second program starts, so a follow-up due today shows nothing
  // either.
  SetIni("Calendar", "Reminders", "0");
  Seed({MakeClient("Today Co", "", "", Today(), "1")});
  NewProgram().services.notifier = &notifier;
  tk.OnForm(VT, [&](HeadlessToolkit& h) { h.Close(VT); });
  program->Run();
  EXPECT_TRUE(notifier.shown.empty());
}

TEST_F(CalendarTest, ClickWhileADialogIsOpenOnlyRaisesTheWindow) {
  SeedClients();
  RecordingNotifier notifier;
  NewProgram().services.notifier = &notifier;
  tk.OnForm(VT, [&](HeadlessToolkit& h) {
    // The start-up reminder left a click handler to call.
    ASSERT_TRUE(notifier.click);
    h.OnForm(CX, [&](HeadlessToolkit& d) {
      notifier.click();  // no results form over the export dialog
      EXPECT_FALSE(d.IsOpen(SR));
      d.Click(CX, CF::kCancel);
    });
    h.Click(VT, MW::kMenuCalendarExport);
    h.Close(VT);
  });
  program->Run();
}

// ------------------------------------------------------------------------ the options page

TEST_F(CalendarTest, OptionsPageSavesTheCalendarChoices) {
  SeedClients();
  const std::string feed = folder.File("chosen.ics");
  RunMain([&](HeadlessToolkit& h) {
    h.OnForm(PS, [&](HeadlessToolkit& o) {
      // Item 4 of the page list shows the calendar page.
      o.ChooseItem(PS, OptionsForm::kPageList, 4);
      EXPECT_EQ(o.ShownLayer(PS), OptionsForm::kPageCalendar);
      EXPECT_TRUE(o.Showing(PS, OP::kKeepFeed));
      EXPECT_FALSE(o.Check(PS, OP::kKeepFeed));
      EXPECT_FALSE(o.Enabled(PS, OP::kBrowse));
      // Before any choice the path offered is followups.ics in the data folder, with Browse off
      // while the file is not kept.
      EXPECT_EQ(o.Text(PS, OP::kFeedPath), folder.Str() + "followups.ics");
      EXPECT_TRUE(o.Check(PS, OP::kReminders));
      // The reminder time shows 09:00 by default.
      EXPECT_EQ(o.Cell(PS, OP::kReminderTime, o.CurrentRow(PS, OP::kReminderTime), 0), "09:00");
      EXPECT_EQ(program->helpContext, OptionsForm::kHelpCalendar);

      // Checking KeepFeed turns on Save and Browse.
      o.Click(PS, OP::kKeepFeed);
      EXPECT_TRUE(o.Enabled(PS, OptionsForm::kSave));
      o.AnswerFileDialog(feed);
      o.Click(PS, OP::kBrowse);
      EXPECT_EQ(o.Text(PS, OP::kFeedPath), feed);
      o.ChooseItem(PS, OP::kReminderTime, 0);  // no set time
      o.Click(PS, OP::kReminders);
      // With reminders off the time list is disabled.
      EXPECT_FALSE(o.Enabled(PS, OP::kReminderTime));
      o.Click(PS, OptionsForm::kSave);
    });
    h.Click(VT, MW::kMenuOptions);
    // Saved, and the file is written at once.
    Settle(h);
    // Saving writes the file at once: the three events of the seeded clients.
    EXPECT_EQ(Count(ReadFile(feed), "BEGIN:VEVENT"), 3);
    h.Close(VT);
  });
  EXPECT_EQ(Ini("Calendar", "KeepFeed"), "1");
  EXPECT_EQ(Ini("Calendar", "FeedPath"), feed);
  EXPECT_EQ(Ini("Calendar", "Reminders"), "0");
  // The "x" fallback does not come back, so the key is written, with an empty value for no set
  // time.
  EXPECT_EQ(Ini("Calendar", "ReminderTime", "x"), "");
}

TEST(CalendarSettingsText, TimesOfDayReadAndWrite) {
  const struct {
    const char* text;
    int minutes;
  } cases[] = {{"09:00", 540}, {"9:05", 545},   {"23:59", 1439}, {"00:00", 0},
               {"24:00", -1},  {"12:60", -1},   {"1200", -1},    {"", -1},
               {"a:bc", -1},   {" 7:30 ", 450}, {"123:00", -1},  {"12:5", -1}};
  for (const auto& c : cases) EXPECT_EQ(ParseTimeOfDay(c.text), c.minutes) << c.text;
  // Hours are padded to two digits.
  EXPECT_EQ(TimeOfDayText(545), "09:05");
  // No time set gives an empty text, the same empty value the options page saves.
  EXPECT_EQ(TimeOfDayText(-1), "");
}

}  // namespace
}  // namespace vt::test
