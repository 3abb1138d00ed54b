// The scan form "SF" and the results form "SR", played through the headless toolkit from the
// main window: the start-up scan, the manual scan, the roll forward, Edit and Print.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "agenda/agenda_form.h"
#include "contact/contact_form.h"
#include "core/client_store.h"
#include "core/day_serial.h"
#include "core/text_util.h"
#include "followup/followup_form.h"
#include "print/print_form.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"
#include "support/recording_messages.h"
#include "support/store_access.h"

namespace vt::test {
namespace {

// Window keys as the headless toolkit names them: the main window, the scan form, the results
// form, and the keys that the contact and print forms open under.
constexpr const char* VT = "VT";
constexpr const char* SF = "SF";
constexpr const char* SR = "SR";
constexpr const char* CD = "CD";
constexpr const char* PC = "PC";
using MW = MainWindow;
using FU = FollowUpForms;
using CF = ContactForm;

// ProgramFixture supplies tk, folder, program, help, printed and the ini and run helpers used
// below. The constructor turns the start-up scan on, and tests that scan by hand set DoScan back
// to 0.
class FollowUpFormTest : public ::testing::Test, public ProgramFixture {
 protected:
  FollowUpFormTest() { SetIni("Options", "DoScan", "1"); }

  // Flagged clients due yesterday, today and tomorrow, one flagged without a date and one
  // past due without the flag. Seeded in this order.
  void SeedDueClients() {
    // Dates are day serials, so today - 1 is yesterday. A date of 0 means no date, and the last
    // argument is the follow-up flag as text.
    const int today = Today();
    Seed({MakeClient("Yesterday Co", "Yuri", "555-0101", today - 1, "1"),
          MakeClient("Today Inc", "Tina", "555-0102", today, "1"),
          MakeClient("Tomorrow Ltd", "Tom", "555-0103", today + 1, "1"),
          MakeClient("Undated", "Una", "555-0104", 0, "1"),
          MakeClient("Unflagged", "Ulf", "555-0105", today - 3, "0")});
  }

  // Follow-up dates as stored, by client name, through a connection of its own.
  std::map<std::string, std::string> StoredDates() {
    // A separate ClientStore reads the database file directly, so the values are what was written,
    // not what the forms show.
    RecordingMessages messages;
    ClientStore store;
    std::map<std::string, std::string> out;
    EXPECT_TRUE(store.Open(folder.Str() + "Data/Clients.db3"));
    store.ForEachClient(
        [&](int, const ClientRecord& rec) { out[rec[Field::Client]] = rec[Field::FollowDate]; });
    return out;
  }

  // The main window's scan command with a script for the scan form.
  void OpenScanForm(HeadlessToolkit& h, HeadlessToolkit::Script script) {
    // The script is queued before the click so that it is waiting when the scan form opens.
    h.OnForm(SF, std::move(script));
    h.Click(VT, MW::kMenuScan);
  }

  // Picks the days of the scan form and clicks "&Scan".
  void Scan(HeadlessToolkit& s, int start, int end) {
    // The pickers take month, day and year, so the serials are split into calendar parts first.
    const CalendarDate a = SerialToDay(start), b = SerialToDay(end);
    s.PickDate(SF, FU::kStartPicker, a.month, a.day, a.year);
    s.PickDate(SF, FU::kEndPicker, b.month, b.day, b.year);
    s.Click(SF, FU::kScanButton);
  }

  std::vector<std::string> Cells(HeadlessToolkit& h, int column) {
    std::vector<std::string> out;
    // at throws if a row is shorter than the column asked for, rather than reading past its end.
    for (const auto& row : h.Rows(SR, FU::kList)) out.push_back(row.at(column));
    return out;
  }

  // Row colours of the results as the list draws them: 'P' past due, '.' default.
  std::string Highlights(HeadlessToolkit& h) {
    // The rows are drawn first, so the colours read back are those of the current drawing.
    h.DrawRows(SR, FU::kList);
    std::string out;
    for (int r = 0; r < h.RowCount(SR, FU::kList); ++r)
      out += h.RowColors(SR, FU::kList, r).back == color::kPastDue ? 'P' : '.';
    return out;
  }

  // The main list row of a client.
  int32_t MainValue(HeadlessToolkit& h, const std::string& name) {
    const auto names = h.RowTexts(VT, MW::kList);
    const auto it = std::find(names.begin(), names.end(), name);
    // 0 means the client is not in the main list. Tests read only the value's sign: below zero
    // while the row is past due, above zero after it is rolled.
    if (it == names.end()) return 0;
    return h.RowValue(VT, MW::kList, static_cast<int>(it - names.begin()));
  }

  // Formats a day relative to today the way the result cells and titles show it.
  std::string Day(int offset) { return FormatDay(Today() + offset); }
};

// ---------------------------------------------------------------- start-up scan

TEST_F(FollowUpFormTest, StartupScanListsDueAndPastDueAndStoresTheDay) {
  SeedDueClients();
  // With DoScan on, the results form opens by itself during start-up, so its script is queued
  // before RunMain.
  tk.OnForm(SR, [&](HeadlessToolkit& r) {
    EXPECT_EQ(r.Title(SR), "Scan Results for Today, 2026-06-15");
    EXPECT_EQ(r.Opened().back().parent, VT);
    EXPECT_DOUBLE_EQ(r.FormRect(SR).width, 79.5);
    EXPECT_DOUBLE_EQ(r.FormRect(SR).height, 19.3125);
    const std::vector<Column> columns = r.Columns(SR, FU::kList);
    ASSERT_EQ(columns.size(), 5u);
    const char* captions[] = {"Client", "Contact", "Phone", "Date", "Action"};
    const double widths[] = {19, 15, 12, 9, 19};
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(columns[i].caption, captions[i]);
      EXPECT_DOUBLE_EQ(columns[i].width, widths[i]);
    }
    // The results list allows several rows to be selected at once, which the roll forward relies
    // on.
    EXPECT_TRUE(r.Style(SR, FU::kList) & style::kMultiSelect);

    // Tomorrow, no date and no flag are not listed; today is listed without the highlight.
    EXPECT_EQ(r.RowTexts(SR, FU::kList), (std::vector<std::string>{"Yesterday Co", "Today Inc"}));
    EXPECT_EQ(r.Rows(SR, FU::kList)[0],
              (std::vector<std::string>{"Yesterday Co", "Yuri", "555-0101", Day(-1), ""}));
    // Only the row before today gets the past-due colour.
    EXPECT_EQ(Highlights(r), "P.");
    EXPECT_EQ(r.Color(color::kPastDue), (Rgb{255, 220, 220}));

    // With nothing selected, Edit and roll forward are both disabled.
    EXPECT_FALSE(r.Enabled(SR, FU::kEdit));
    EXPECT_FALSE(r.Enabled(SR, FU::kRollForward));
    EXPECT_TRUE(r.Showing(SR, FU::kRollAll));
    // The roll-all box starts clear because RollPastDue is not set in this test.
    EXPECT_FALSE(r.Check(SR, FU::kRollAll));
    EXPECT_EQ(r.Text(SR, FU::kRollAll), "Roll All Clients Forward to Today's Date");
    // While the results are open they are the program's current list, and RunMain checks below
    // that the main list takes that role back.
    EXPECT_EQ(program->currentList, (ListRef{SR, FU::kList}));
    // The scan stores today's serial as LastDate while the results are still open.
    EXPECT_EQ(Ini("Scan", "LastDate"), std::to_string(Today()));

    // Selection drives the buttons: one row both, several rows only the roll forward.
    r.SelectRows(SR, FU::kList, {0});
    // One selected row enables both buttons, and two rows leave only the roll forward enabled.
    EXPECT_TRUE(r.Enabled(SR, FU::kEdit));
    EXPECT_TRUE(r.Enabled(SR, FU::kRollForward));
    r.SelectRows(SR, FU::kList, {0, 1});
    EXPECT_FALSE(r.Enabled(SR, FU::kEdit));
    EXPECT_TRUE(r.Enabled(SR, FU::kRollForward));
    EXPECT_EQ(r.RequestTooltip(SR, FU::kRollForward),
              "Roll selected clients followup date forward");

    // F1 and the Help button each show help, which gives the two help calls counted after the run.
    r.PressAccelerator(SR, "F1");
    r.Click(SR, FU::kHelp);
    r.Click(SR, FU::kExit);
  });
  RunMain([&](HeadlessToolkit& h) {
    // Back in the main window, the help context returns to 100.
    EXPECT_EQ(program->helpContext, 100);
    EXPECT_EQ(program->currentList, (ListRef{VT, MW::kList}));
    h.Close(VT);
  });
  // Both help calls came from the results form, at context 470.
  ASSERT_EQ(help.shown.size(), 2u);
  EXPECT_EQ(help.shown[0].context, 470);
  EXPECT_EQ(help.shown[1].context, 470);
  // Exit with the box clear rolls nothing.
  EXPECT_EQ(StoredDates()["Yesterday Co"], std::to_string(Today() - 1));
  ExpectAllAnswersUsed(tk);
}

TEST_F(FollowUpFormTest, ScanOnceScansOnTheFirstStartOfADayOnly) {
  SeedDueClients();
  SetIni("Options", "ScanOnce", "1");
  struct Case {
    int lastDate;  // relative to today
    bool scans;
  };
  // A LastDate of today or later counts as already scanned, and only yesterday gives a first start
  // of the day.
  for (const Case c : {Case{0, false}, Case{1, false}, Case{-1, true}}) {
    SCOPED_TRACE(c.lastDate);
    SetIni("Scan", "LastDate", std::to_string(Today() + c.lastDate));
    // With no script queued, a results form that opens fails the test.
    if (c.scans) tk.OnForm(SR, [](HeadlessToolkit& r) { r.Close(SR); });
    RunMain([](HeadlessToolkit& h) { h.Close(VT); });
    // A scan moves LastDate to today, and no scan leaves the stored value, even one in the future.
    EXPECT_EQ(Ini("Scan", "LastDate"), std::to_string(Today() + (c.scans ? 0 : c.lastDate)));
  }
  ExpectAllAnswersUsed(tk);
}

TEST_F(FollowUpFormTest, StartupScanWithNothingDueShowsNothingAndKeepsLastDate) {
  Seed({MakeClient("Tomorrow Ltd", "", "", Today() + 1, "1")});
  SetIni("Options", "ScanOnce", "1");
  SetIni("Scan", "LastDate", std::to_string(Today() - 4));
  RunMain([&](HeadlessToolkit& h) {
    // Nothing due means no results form and no box at start-up.
    EXPECT_TRUE(h.MessageBoxes().empty());
    h.Close(VT);
  });
  // LastDate keeps its old value because no results were shown, even though the day has changed.
  EXPECT_EQ(Ini("Scan", "LastDate"), std::to_string(Today() - 4));
}

// ---------------------------------------------------------------- manual scan

TEST_F(FollowUpFormTest, AFirstManualScanReachesBackToTheEarliestFollowUp) {
  SeedDueClients();
  SetIni("Options", "DoScan", "0");
  RunMain([&](HeadlessToolkit& h) {
    OpenScanForm(h, [&](HeadlessToolkit& s) {
      int m = 0, d = 0, y = 0;
      // Without remembered days, the start picker opens at the earliest follow-up of a flagged
      // client and the end picker at today.
      s.GetDate(SF, FU::kStartPicker, m, d, y);
      // "Unflagged" is older, but its follow-up is off.
      EXPECT_EQ(DayToSerial(m, d, y), Today() - 1);
      s.GetDate(SF, FU::kEndPicker, m, d, y);
      EXPECT_EQ(DayToSerial(m, d, y), Today());
      s.OnForm(SR, [&](HeadlessToolkit& r) {
        EXPECT_EQ(r.RowTexts(SR, FU::kList),
                  (std::vector<std::string>{"Yesterday Co", "Today Inc"}));
        r.Close(SR);
      });
      // Scanning with these defaults lists the same rows as the start-up scan, and tomorrow's row
      // falls outside the end day.
      s.Click(SF, FU::kScanButton);
    });
    h.Close(VT);
  });
}

// A remembered start leaves out older past-due clients: the form says how many and one click
// takes the start back to the earliest of them.
TEST_F(FollowUpFormTest, RememberedStartSaysHowManyPastDueClientsLieBeforeIt) {
  const int today = Today();
  Seed({MakeClient("Last Week Co", "Lea", "", today - 7, "1"),
        MakeClient("Yesterday Co", "Yuri", "", today - 1, "1"),
        MakeClient("Today Inc", "Tina", "", today, "1"),
        MakeClient("Unflagged", "Ulf", "", today - 3, "0")});
  SetIni("Options", "DoScan", "0");
  // ScanDates makes the pickers open at LastStartDate and LastEndDate.
  SetIni("Options", "ScanDates", "1");
  SetIni("Scan", "LastStartDate", std::to_string(today));
  SetIni("Scan", "LastEndDate", std::to_string(today));
  RunMain([&](HeadlessToolkit& h) {
    OpenScanForm(h, [&](HeadlessToolkit& s) {
      auto start = [&] {
        int m = 0, d = 0, y = 0;
        s.GetDate(SF, FU::kStartPicker, m, d, y);
        return DayToSerial(m, d, y);
      };
      EXPECT_EQ(start(), today);
      EXPECT_TRUE(s.Showing(SF, FU::kOlderNote));
      // Two flagged clients lie before the start, the unflagged one is not counted, and the note
      // uses the plural.
      EXPECT_EQ(s.Text(SF, FU::kOlderNote), "2 older past-due clients lie before the start date.");
      EXPECT_EQ(s.Text(SF, FU::kIncludeOlder), "&Include Them");
      // Include Them moves the start back to the earliest of them, and both the note and the
      // button disappear.
      s.Click(SF, FU::kIncludeOlder);
      EXPECT_EQ(start(), today - 7);
      EXPECT_FALSE(s.Showing(SF, FU::kOlderNote));
      EXPECT_FALSE(s.Showing(SF, FU::kIncludeOlder));
      const CalendarDate d = SerialToDay(today - 2);
      // With the start at two days ago, only the client a week back is still before it, so the
      // note returns in the singular.
      s.PickDate(SF, FU::kStartPicker, d.month, d.day, d.year);
      EXPECT_EQ(s.Text(SF, FU::kOlderNote), "1 older past-due client lies before the start date.");
      EXPECT_TRUE(s.Showing(SF, FU::kIncludeOlder));
      // kScanExit closes the form without scanning.
      s.Click(SF, FU::kScanExit);
    });
    h.Close(VT);
  });
}

TEST_F(FollowUpFormTest, ManualScanRemembersItsDaysAndRefusesAnEndBeforeTheStart) {
  SeedDueClients();
  SetIni("Options", "DoScan", "0");
  // Two fixed calendar days, the first and last of one month, independent of the fixture's today.
  const int june1 = DayToSerial(6, 1, 2026), june30 = DayToSerial(6, 30, 2026);
  SetIni("Scan", "LastStartDate", std::to_string(june1));
  SetIni("Scan", "LastEndDate", std::to_string(june1));
  RunMain([&](HeadlessToolkit& h) {
    // ScanDates is off at start, and the successful scan below turns it on.
    EXPECT_FALSE(program->settings.ScanDates);
    OpenScanForm(h, [&](HeadlessToolkit& s) {
      EXPECT_EQ(s.Title(SF), "Scan for Follow-ups");
      EXPECT_DOUBLE_EQ(s.FormRect(SF).width, 29.75);
      EXPECT_DOUBLE_EQ(s.FormRect(SF).height, 11.625);
      EXPECT_FALSE(s.Showing(SF, FU::kOlderNote)) << "nothing past due before June 1";
      EXPECT_FALSE(s.Showing(SF, FU::kIncludeOlder));
      EXPECT_EQ(s.Text(SF, FU::kStartFrame), "Scan Beginning");
      EXPECT_EQ(s.Text(SF, FU::kEndFrame), "Through and Including");
      // Focus starts on the Scan button.
      EXPECT_EQ(s.Focus(SF), FU::kScanButton);
      int m = 0, d = 0, y = 0;
      s.GetDate(SF, FU::kStartPicker, m, d, y);
      // Both pickers show the remembered start day.
      EXPECT_EQ(DayToSerial(m, d, y), june1);
      s.GetDate(SF, FU::kEndPicker, m, d, y);
      EXPECT_EQ(DayToSerial(m, d, y), june1);
      // The scan form sets help context 450 while it is open, and it goes back to 100 after it
      // closes.
      EXPECT_EQ(program->helpContext, 450);
      s.PressAccelerator(SF, "F1");

      // An end before the start: "Date Error", the form stays, nothing is stored.
      ShownMsgBox shown;
      // AnswerMsgBox queues button 1 for the next box and copies what that box showed into shown.
      AnswerMsgBox(s, 1, &shown);
      // The end picker is set before the start, so the range is backwards.
      Scan(s, june30, june1);
      EXPECT_EQ(shown.title, "Date Error");
      EXPECT_EQ(shown.parent, SF);
      EXPECT_EQ(shown.buttons, std::vector<std::string>{"&OK"});
      EXPECT_TRUE(s.IsOpen(SF));
      // A refused scan stores neither day.
      EXPECT_EQ(Ini("Scan", "LastStartDate"), std::to_string(june1));
      EXPECT_EQ(Ini("Scan", "LastEndDate"), std::to_string(june1));
      s.GetDate(SF, FU::kStartPicker, m, d, y);
      EXPECT_EQ(DayToSerial(m, d, y), june30) << "the chosen days stay on the form";

      // A range with nothing in it: "No Followups Found", the form stays.
      AnswerMsgBox(s, 1, &shown);
      // No seeded follow-up falls on that single day, so the scan finds nothing and the form stays
      // open.
      Scan(s, june1, june1);
      EXPECT_EQ(shown.title, "No Followups Found");
      EXPECT_EQ(shown.parent, SF);
      EXPECT_TRUE(s.IsOpen(SF));

      // The same first and last day finds exactly that day's clients.
      s.OnForm(SR, [&](HeadlessToolkit& r) {
        // A scan that finds rows closes the scan form before the results open, and the results
        // hang off the main window.
        EXPECT_FALSE(r.IsOpen(SF));
        EXPECT_EQ(r.Opened().back().parent, VT);
        EXPECT_EQ(r.Title(SR), "Scan Results for 2026-06-16 to 2026-06-16");
        EXPECT_EQ(r.RowTexts(SR, FU::kList), std::vector<std::string>{"Tomorrow Ltd"});
        // The roll-all box is not shown for a manual scan.
        EXPECT_FALSE(r.Showing(SR, FU::kRollAll));
        r.Close(SR);
      });
      Scan(s, Today() + 1, Today() + 1);
    });
    // The successful scan turned ScanDates on and stored both of its days.
    EXPECT_TRUE(program->settings.ScanDates);
    EXPECT_EQ(program->helpContext, 100);
    EXPECT_EQ(Ini("Scan", "LastStartDate"), std::to_string(Today() + 1));
    EXPECT_EQ(Ini("Scan", "LastEndDate"), std::to_string(Today() + 1));

    // The next scan form starts with those days; Exit closes it without a scan.
    OpenScanForm(h, [&](HeadlessToolkit& s) {
      int m = 0, d = 0, y = 0;
      s.GetDate(SF, FU::kEndPicker, m, d, y);
      // The next scan form opens at the days of the previous scan.
      EXPECT_EQ(DayToSerial(m, d, y), Today() + 1);
      s.Click(SF, FU::kScanExit);
    });
    h.Close(VT);
  });
  // Only the F1 press on the scan form showed help.
  ASSERT_EQ(help.shown.size(), 1u);
  EXPECT_EQ(help.shown[0].context, 450);
  ExpectAllAnswersUsed(tk);
}

// ---------------------------------------------------------------- roll forward

TEST_F(FollowUpFormTest, RollingOnePastDueRowDatesItTodayEverywhere) {
  SeedDueClients();
  tk.OnForm(SR, [&](HeadlessToolkit& r) {
    // Below zero marks the row as past due in the main list before the roll.
    EXPECT_LT(MainValue(r, "Yesterday Co"), 0);
    r.SelectRows(SR, FU::kList, {0});

    // "&No, Cancel" changes nothing.
    ShownMsgBox shown;
    // Button 2, No, declines, and the box opens with its focus on that button.
    AnswerMsgBox(r, 2, &shown);
    r.Click(SR, FU::kRollForward);
    EXPECT_EQ(shown.title, "Roll Selected Clients Forward");
    EXPECT_EQ(shown.parent, SR);
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"&Yes, Proceed", "&No, Cancel"}));
    EXPECT_EQ(shown.focus, 2);
    // After the declined roll, the cells, colours and database are all as they were.
    EXPECT_EQ(Cells(r, 3), (std::vector<std::string>{Day(-1), Day(0)}));
    EXPECT_EQ(Highlights(r), "P.");
    EXPECT_EQ(StoredDates()["Yesterday Co"], std::to_string(Today() - 1));

    AnswerMsgBox(r, 1);
    r.Click(SR, FU::kRollForward);
    // Yes writes today's serial for the selected client.
    EXPECT_EQ(StoredDates()["Yesterday Co"], std::to_string(Today()));
    EXPECT_EQ(Cells(r, 3), (std::vector<std::string>{Day(0), Day(0)}));
    // The rows keep their places after the roll.
    EXPECT_EQ(r.RowTexts(SR, FU::kList), (std::vector<std::string>{"Yesterday Co", "Today Inc"}));
    EXPECT_EQ(Highlights(r), "..");
    // After the roll, Edit and roll forward are disabled again.
    EXPECT_FALSE(r.Enabled(SR, FU::kEdit));
    EXPECT_FALSE(r.Enabled(SR, FU::kRollForward));
    EXPECT_GT(MainValue(r, "Yesterday Co"), 0);
    // The unflagged client is older but its follow-up is off: nothing is past due now.
    EXPECT_EQ(r.StatusText(VT, MW::kStatus, 2), "\tPast Due: 0");
    r.Click(SR, FU::kExit);
  });
  RunMain([](HeadlessToolkit& h) { h.Close(VT); });
  // The row already due today keeps today after the run.
  EXPECT_EQ(StoredDates()["Today Inc"], std::to_string(Today()));
  ExpectAllAnswersUsed(tk);
}

TEST_F(FollowUpFormTest, RollingAFutureRowFromAManualScanMovesItBackToToday) {
  SeedDueClients();
  SetIni("Options", "DoScan", "0");
  RunMain([&](HeadlessToolkit& h) {
    OpenScanForm(h, [&](HeadlessToolkit& s) {
      s.OnForm(SR, [&](HeadlessToolkit& r) {
        EXPECT_EQ(r.RowTexts(SR, FU::kList),
                  (std::vector<std::string>{"Yesterday Co", "Today Inc", "Tomorrow Ltd"}));
        // Rows before and after today are selected together, and rolling moves both to today, so
        // the later date moves back.
        r.SelectRows(SR, FU::kList, {0, 2});
        AnswerMsgBox(r, 1);
        r.Click(SR, FU::kRollForward);
        EXPECT_EQ(Cells(r, 3), (std::vector<std::string>{Day(0), Day(0), Day(0)}));
        EXPECT_EQ(Highlights(r), "...");
        r.Click(SR, FU::kExit);
      });
      Scan(s, Today() - 1, Today() + 1);
    });
    h.Close(VT);
  });
  const auto dates = StoredDates();
  EXPECT_EQ(dates.at("Yesterday Co"), std::to_string(Today()));
  EXPECT_EQ(dates.at("Tomorrow Ltd"), std::to_string(Today()));
  // The unflagged client is not among the results and keeps its date.
  EXPECT_EQ(dates.at("Unflagged"), std::to_string(Today() - 3));
}

TEST_F(FollowUpFormTest, RollForwardMovesToThePickedDayAndSnoozeToTheChosenOne) {
  SeedDueClients();
  tk.OnForm(SR, [&](HeadlessToolkit& r) {
    int month = 0, day = 0, year = 0;
    // The roll-day picker starts at today, and snooze stays off until a row is selected.
    r.GetDate(SR, FU::kRollDay, month, day, year);
    EXPECT_EQ(DayToSerial(month, day, year), Today());  // today unless another day is picked
    EXPECT_FALSE(r.Enabled(SR, FU::kSnooze));

    // A day before today is refused with a reason and rolls nothing.
    r.SelectRows(SR, FU::kList, {0});
    r.PickDate(SR, FU::kRollDay, 6, 1, 2026);
    // A day before today is refused with a plain box that needs no scripted answer, and nothing is
    // written.
    r.Click(SR, FU::kRollForward);
    ASSERT_EQ(r.MessageBoxes().size(), 1u);
    EXPECT_EQ(r.MessageBoxes()[0].text,
              "The follow-ups can be rolled forward to today or a later day, not to 2026-06-01.");
    EXPECT_EQ(StoredDates()["Yesterday Co"], std::to_string(Today() - 1));

    ShownMsgBox shown;
    AnswerMsgBox(r, 1, &shown);
    // A later day asks first, names that day, and then stores its serial.
    r.PickDate(SR, FU::kRollDay, 6, 18, 2026);
    r.Click(SR, FU::kRollForward);
    EXPECT_EQ(shown.message, "Roll the selected clients forward to 2026-06-18?");
    EXPECT_EQ(StoredDates()["Yesterday Co"], std::to_string(DayToSerial(6, 18, 2026)));

    // The snooze of the selected rows: the rows show where the follow-ups went.
    // The list is sorted by date: Today Inc comes first now.
    r.SelectRows(SR, FU::kList, {0});
    EXPECT_EQ(r.Cell(SR, FU::kList, 0, 0), "Today Inc");
    EXPECT_TRUE(r.Enabled(SR, FU::kSnooze));
    // AnswerPopup queues the Tomorrow item for the popup that Snooze opens.
    r.AnswerPopup(AgendaForm::kMenuTomorrow);
    r.Click(SR, FU::kSnooze);
    EXPECT_EQ(StoredDates()["Today Inc"], std::to_string(Today() + 1));
    // The snoozed row shows tomorrow, and the rolled row shows its picked day, three days after
    // today.
    EXPECT_EQ(Cells(r, 3), (std::vector<std::string>{Day(1), Day(3)}));
    EXPECT_EQ(Highlights(r), "..");
    r.Click(SR, FU::kExit);
  });
  RunMain([](HeadlessToolkit& h) { h.Close(VT); });
  ExpectAllAnswersUsed(tk);
}

TEST_F(FollowUpFormTest, ExitRollsEveryRowWithoutAQuestionOnlyWhileTheBoxIsTicked) {
  struct Case {
    const char* rollPastDue;
    bool clickBox;
    bool rolls;
  };
  // RollPastDue sets the box's starting state, a click flips it, and rolls says whether Exit
  // should roll.
  for (const Case c : {Case{"1", false, true}, Case{"1", true, false}, Case{"0", true, true},
                       Case{"0", false, false}}) {
    SCOPED_TRACE(std::string("RollPastDue ") + c.rollPastDue + (c.clickBox ? ", clicked" : ""));
    // The database is removed so that each case seeds its clients again.
    std::filesystem::remove(folder.Path() / "Data" / "Clients.db3");
    SeedDueClients();
    SetIni("Options", "RollPastDue", c.rollPastDue);
    tk.OnForm(SR, [&](HeadlessToolkit& r) {
      EXPECT_EQ(r.Check(SR, FU::kRollAll), std::string(c.rollPastDue) == "1");
      if (c.clickBox) r.Click(SR, FU::kRollAll);
      // RollAllOnExit follows the box after any click.
      EXPECT_EQ(program->Module<FU>().state().RollAllOnExit, c.rolls);
      r.Click(SR, FU::kExit);  // no message box is scripted: none may open
      EXPECT_FALSE(r.IsOpen(SR));
      // The main list already shows the roll when the results close.
      EXPECT_EQ(MainValue(r, "Yesterday Co") > 0, c.rolls);
    });
    RunMain([](HeadlessToolkit& h) { h.Close(VT); });
    // The roll-all on Exit writes today for the past-due row, and no roll leaves it at yesterday.
    EXPECT_EQ(StoredDates()["Yesterday Co"], std::to_string(Today() - (c.rolls ? 0 : 1)));
  }
  ExpectAllAnswersUsed(tk);
}

TEST_F(FollowUpFormTest, ClosingTheResultsAnyOtherWayRollsNothing) {
  SeedDueClients();
  SetIni("Options", "RollPastDue", "1");
  // Closing the form directly, instead of with Exit, rolls nothing even with RollPastDue on.
  tk.OnForm(SR, [](HeadlessToolkit& r) { r.Close(SR); });
  RunMain([](HeadlessToolkit& h) { h.Close(VT); });
  EXPECT_EQ(StoredDates()["Yesterday Co"], std::to_string(Today() - 1));
}

TEST_F(FollowUpFormTest, AFailedUpdateStopsTheRollAndSaysWhereWithTheRowsBeforeItRolled) {
  const int today = Today();
  const std::vector<int> recNums = Seed({MakeClient("Alpha", "", "", today - 3, "1"),
                                         MakeClient("Bravo", "", "", today - 2, "1"),
                                         MakeClient("Charlie", "", "", today - 1, "1")});
  {
    RecordingMessages messages;
    ClientStore store;
    ASSERT_TRUE(store.Open(folder.Str() + "Data/Clients.db3"));
    // The trigger makes the update of the second client fail, so the roll stops partway.
    const std::string trigger =
        "CREATE TRIGGER refuse BEFORE UPDATE ON Clients WHEN NEW.RecNum = " +
        std::to_string(recNums[1]) + " BEGIN SELECT RAISE(ABORT, 'client is locked'); END";
    // StoreHandle gives the raw SQLite connection so the trigger can be created, and it lasts in
    // the file after this scope closes.
    ASSERT_EQ(sqlite3_exec(test::StoreHandle(store), trigger.c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  tk.OnForm(SR, [&](HeadlessToolkit& r) {
    // The rows are sorted oldest first, so the first row rolls and the second hits the trigger.
    r.SelectRows(SR, FU::kList, {0, 1, 2});
    AnswerMsgBox(r, 1);
    r.Click(SR, FU::kRollForward);
    ASSERT_EQ(r.MessageBoxes().size(), 1u);
    // The box text is the database message followed by the procedure name, with an empty title.
    EXPECT_EQ(r.MessageBoxes()[0].text, "client is locked\nin RollForward");
    EXPECT_EQ(r.MessageBoxes()[0].title, "");
    // The row rolled before the failure shows as it now stands, here and in the main list.
    EXPECT_EQ(r.RowTexts(SR, FU::kList), (std::vector<std::string>{"Bravo", "Charlie", "Alpha"}));
    EXPECT_EQ(Highlights(r), "PP.");
    EXPECT_GT(MainValue(r, "Alpha"), 0);
    r.Click(SR, FU::kExit);
  });
  RunMain([](HeadlessToolkit& h) { h.Close(VT); });
  const auto dates = StoredDates();
  EXPECT_EQ(dates.at("Alpha"), std::to_string(today));
  // The failing row and the row after it keep their old dates, so the roll does not go on past the
  // failure.
  EXPECT_EQ(dates.at("Bravo"), std::to_string(today - 2));
  EXPECT_EQ(dates.at("Charlie"), std::to_string(today - 1));
}

// ---------------------------------------------------------------- sorting, edit, print

TEST_F(FollowUpFormTest, TheDateHeaderTwiceSortsNewestFirstThenOldestFirst) {
  const int today = Today();
  Seed({MakeClient("Middle", "", "", today - 5, "1"), MakeClient("Oldest", "", "", today - 40, "1"),
        MakeClient("Newest", "", "", today, "1")});
  tk.OnForm(SR, [&](HeadlessToolkit& r) {
    const std::vector<std::string> oldestFirst = {"Oldest", "Middle", "Newest"};
    const std::vector<std::string> newestFirst = {"Newest", "Middle", "Oldest"};
    // Results open sorted oldest first by date.
    EXPECT_EQ(r.RowTexts(SR, FU::kList), oldestFirst);
    // The first click on the Date header reverses the order to newest first.
    r.ClickHeader(SR, FU::kList, 3);
    EXPECT_EQ(r.RowTexts(SR, FU::kList), newestFirst);
    EXPECT_EQ(Highlights(r), ".PP");  // the highlight travels with its row
    r.ClickHeader(SR, FU::kList, 3);
    EXPECT_EQ(r.RowTexts(SR, FU::kList), oldestFirst);
    r.ClickHeader(SR, FU::kList, 0);
    // A click on the Client header sorts by name instead.
    EXPECT_EQ(r.RowTexts(SR, FU::kList), (std::vector<std::string>{"Middle", "Newest", "Oldest"}));
    r.Close(SR);
  });
  RunMain([](HeadlessToolkit& h) { h.Close(VT); });
  // The default of "none" comes back, so the results' sort wrote no setting.
  EXPECT_EQ(Ini("Sort", "SelCol", "none"), "none") << "the results' sort is not stored";
}

TEST_F(FollowUpFormTest, EditOpensTheContactFormThatStepsThroughTheResults) {
  SeedDueClients();
  tk.OnForm(SR, [&](HeadlessToolkit& r) {
    r.SelectRows(SR, FU::kList, {0});
    r.OnForm(CD, [&](HeadlessToolkit& c) {
      // Opened from the results, the contact form's parent is the results form.
      EXPECT_EQ(c.Opened().back().parent, SR);
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Yesterday Co");
      EXPECT_TRUE(c.Enabled(CD, CF::kToolNext));
      EXPECT_FALSE(c.Enabled(CD, CF::kToolPrevious));
      // Next moves to the next result and moves the results' selection with it, and it stops at
      // the last result.
      c.Click(CD, CF::kToolNext);
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Today Inc");
      EXPECT_EQ(c.Selection(SR, FU::kList), std::vector<int>{1});
      EXPECT_FALSE(c.Enabled(CD, CF::kToolNext)) << "the results end here, not the main list";
      c.Click(CD, CF::kToolDone);
    });
    r.Click(SR, FU::kEdit);
    // After Done, the selection stays on the row the contact form showed last.
    EXPECT_EQ(r.Selection(SR, FU::kList), std::vector<int>{1});
    EXPECT_TRUE(r.Enabled(SR, FU::kEdit));
    // Help context 470 is back once the contact form closes over the results.
    EXPECT_EQ(program->helpContext, 470);

    // A double click opens its row; a change saved there shows in the results.
    r.OnForm(CD, [&](HeadlessToolkit& c) {
      EXPECT_EQ(c.Text(CD, CF::kClientBox), "Yesterday Co");
      c.Type(CD, CF::kActionBox, "Send the brochure");
      c.Click(CD, CF::kToolSave);
      c.Click(CD, CF::kToolDone);
    });
    r.DoubleClickRow(SR, FU::kList, 0);
    // The saved action shows in the Action column of its row, and the selection stays on it.
    EXPECT_EQ(Cells(r, 4), (std::vector<std::string>{"Send the brochure", ""}));
    EXPECT_EQ(r.Selection(SR, FU::kList), std::vector<int>{0});
    EXPECT_EQ(Highlights(r), "P.");
    r.Click(SR, FU::kExit);
  });
  RunMain([](HeadlessToolkit& h) { h.Close(VT); });
  ExpectAllAnswersUsed(tk);
}

// True when any page has a text item whose text is exactly the one asked for.
bool HasText(const print::Document& doc, const std::string& text) {
  for (const auto& page : doc.pages)
    for (const auto& item : page.items)
      if (item.kind == print::Item::Kind::Text && item.text == text) return true;
  return false;
}

TEST_F(FollowUpFormTest, PrintPrintsTheResultsWithTheirSubtitle) {
  SeedDueClients();
  tk.OnForm(SR, [&](HeadlessToolkit& r) {
    r.SelectRows(SR, FU::kList, {1});
    r.OnForm(PC, [&](HeadlessToolkit& p) {
      EXPECT_EQ(p.Opened().back().parent, SR);
      // Print Selected is enabled because a row is selected, but Print All is the one clicked.
      EXPECT_TRUE(p.Enabled(PC, PrintForm::kPrintSelected));
      p.Click(PC, PrintForm::kPrintAll);
    });
    r.Click(SR, FU::kPrint);
    EXPECT_EQ(program->helpContext, 470);
    r.Click(SR, FU::kExit);
  });
  RunMain([&](HeadlessToolkit& h) {
    // The main window's own print command prints the main list again.
    h.OnForm(PC, [](HeadlessToolkit& p) { p.Click(PC, PrintForm::kPrintAll); });
    h.Click(VT, MW::kMenuPrint);
    h.Close(VT);
  });
  // Two print jobs finished: the results first, then the main list.
  ASSERT_EQ(printed.finished.size(), 2u);
  const print::Document& results = printed.finished[0].document;
  EXPECT_TRUE(HasText(results, "Scan Results"));
  EXPECT_TRUE(HasText(results, "Yesterday Co"));
  EXPECT_TRUE(HasText(results, "Today Inc"));
  // Print All from the results prints only the result rows, so the client due tomorrow is absent.
  EXPECT_FALSE(HasText(results, "Tomorrow Ltd"));
  // The main list's print carries no results subtitle and does include the client due tomorrow.
  EXPECT_FALSE(HasText(printed.finished[1].document, "Scan Results"));
  EXPECT_TRUE(HasText(printed.finished[1].document, "Tomorrow Ltd"));
}

}  // namespace
}  // namespace vt::test
