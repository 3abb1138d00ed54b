/*
 * Drives the agenda form end to end through a headless toolkit. Each test seeds client records,
 * starts the program, and opens the agenda with Ctrl+G from the main window. It then plays clicks,
 * drags, keys and popup answers, and checks the grid, the stored follow-up dates and the history
 * lines. Handlers for forms and answers for popups are registered before the action that opens
 * them, because that action runs the form at once. Grid positions are always looked up by day, so
 * no test depends on which weekday starts the week.
 */
#include "agenda/agenda_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/day_serial.h"
#include "shell/main_window.h"
#include "support/files.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

// Names the toolkit uses to find each form; VT is used with MainWindow's controls and AG with
// AgendaForm's controls.
constexpr const char* VT = "VT";
constexpr const char* AG = "AG";
constexpr const char* AD = "AD";
constexpr const char* AS = "AS";
constexpr const char* CD = "CD";
using AF = AgendaForm;
using MW = MainWindow;

class AgendaFormTest : public ::testing::Test, public ProgramFixture {
 protected:
  // Today (Monday 15 June 2026) and the days around it.
  int D(int offset) const { return Today() + offset; }
  // A follow-up is only shown when the flag is "1"; a non-empty action is shown after the name, as
  // in "Acme: call back".
  ClientRecord Due(const std::string& name, int day, const std::string& action = "") {
    ClientRecord rec = MakeClient(name, "", "", day, "1");
    rec[Field::Action] = action;
    return rec;
  }
  // The grid's cell of a day (the week may start on another day in the user's locale).
  int Cell(int day) const {
    // Searches the form's cells for the day rather than computing an offset. On a miss it records
    // a failure and returns 0, so callers still get a valid index.
    const auto& cells = program->Module<AgendaForm>().cells();
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i].day == day) return static_cast<int>(i);
    ADD_FAILURE() << "no cell for " << FormatDay(day);
    return 0;
  }
  GridCell Shown(HeadlessToolkit& h, int day) const {
    // at() throws on a bad index instead of reading past the grid.
    return h.GridCells(AG, AF::kGrid).at(static_cast<size_t>(Cell(day)));
  }
  std::vector<std::string> Items(HeadlessToolkit& h, int day) const {
    std::vector<std::string> texts;
    for (const GridItem& item : Shown(h, day).items) texts.push_back(item.text);
    return texts;
  }
  // Starts the program, plays `script` on the main window, and closes it.
  void Run(const HeadlessToolkit::Script& script) {
    // The script is captured by copy because the callback may run after this call's arguments are
    // gone.
    RunMain([script](HeadlessToolkit& h) {
      script(h);
      h.Close(VT);
    });
  }
  // Opens the agenda with Ctrl+G and plays `script` on it.
  void OnAgenda(HeadlessToolkit& h, HeadlessToolkit::Script script) {
    h.OnForm(AG, [script](HeadlessToolkit& t) {
      script(t);
      // Closes the agenda only if the script left it open, so scripts that close it themselves are
      // not clicked twice.
      if (t.IsOpen(AG)) t.Click(AG, AF::kClose);
    });
    // The handler is registered before the key press because the press opens the form and runs the
    // handler.
    h.PressAccelerator(VT, "CTRL+G");
  }
  std::string FollowDateOf(int recNum) {
    ClientRecord rec;
    // EXPECT rather than ASSERT because this helper returns a value; on a failed read the field of
    // an empty record is returned.
    EXPECT_TRUE(program->store.ReadClient(recNum, rec).ok());
    return rec[Field::FollowDate];
  }
  std::vector<std::string> HistoryOf(int recNum) {
    std::vector<Activity> entries;
    EXPECT_TRUE(program->history.ForClient(recNum, entries).ok());
    std::vector<std::string> texts;
    for (const Activity& a : entries) texts.push_back(a.text);
    return texts;
  }
};

// Acme is 3 days past due, Beta is today and four clients share Wednesday 17 June. Off shares that
// day but has its flag at "0".
TEST_F(AgendaFormTest, TheMonthShowsEachDaysClientsPastDueTodayAndMore) {
  Seed({Due("Acme", D(-3), "call back"), Due("Beta", D(0)), Due("Cora", D(2)), Due("Dunn", D(2)),
        Due("Eton", D(2)), Due("Fiske", D(2)), MakeClient("Off", "", "", D(2), "0")});
  Run([&](HeadlessToolkit& h) {
    EXPECT_TRUE(h.Enabled(VT, MW::kToolAgenda));
    OnAgenda(h, [&](HeadlessToolkit& a) {
      EXPECT_EQ(a.Text(AG, AF::kPeriod), "June 2026");
      // ASSERT because the later Shown calls index into these cells; 42 is six weeks of seven
      // days.
      ASSERT_EQ(a.GridCells(AG, AF::kGrid).size(), 42U);
      EXPECT_EQ(a.GridHeaders(AG, AF::kGrid).size(), 7U);
      const GridCell past = Shown(a, D(-3));
      EXPECT_EQ(Items(a, D(-3)), std::vector<std::string>{"Acme: call back"});
      EXPECT_EQ(past.backColor, color::kPastDue);
      EXPECT_EQ(past.accessibleName, "Friday 12 June: 1 follow-up, 1 past due");
      const GridCell today = Shown(a, D(0));
      EXPECT_TRUE(today.marked);
      // Today is marked but gets no back colour; -1 means the default colour.
      EXPECT_EQ(today.backColor, -1);
      EXPECT_EQ(today.accessibleName, "Monday 15 June, today: 1 follow-up");
      // Four on one day: three shown and "+1 more"; a client whose follow-up is off is not.
      EXPECT_EQ(Items(a, D(2)), (std::vector<std::string>{"Cora", "Dunn", "Eton"}));
      EXPECT_EQ(Shown(a, D(2)).more, "+1 more");
      EXPECT_EQ(Shown(a, D(2)).accessibleName, "Wednesday 17 June: 4 follow-ups");
      // 1 July sits in June's grid as a day of the next month, so it is dimmed.
      EXPECT_TRUE(Shown(a, DayToSerial(7, 1, 2026)).dim);

      // The week shows every client of a day; Previous, Next and Today move by the view.
      a.Click(AG, AF::kWeek);
      EXPECT_EQ(a.Text(AG, AF::kPeriod), "Week of 15 June 2026");
      EXPECT_EQ(a.GridCells(AG, AF::kGrid).size(), 7U);
      EXPECT_EQ(Items(a, D(2)).size(), 4U);
      a.Click(AG, AF::kNext);
      EXPECT_EQ(a.Text(AG, AF::kPeriod), "Week of 22 June 2026");
      // Today returns to the week of 15 June; switching to Month and stepping back one period then
      // gives May.
      a.Click(AG, AF::kToday);
      a.Click(AG, AF::kMonth);
      a.Click(AG, AF::kPrevious);
      EXPECT_EQ(a.Text(AG, AF::kPeriod), "May 2026");
    });
  });
}

TEST_F(AgendaFormTest, DraggingAClientToAnotherDayMovesItsFollowUpWithAHistoryLine) {
  const std::vector<int> ids = Seed({Due("Acme", D(-3), "call back"), Due("Beta", D(1))});
  Run([&](HeadlessToolkit& h) {
    OnAgenda(h, [&](HeadlessToolkit& a) {
      // Drags item 0 of 12 June onto 19 June, four days after today.
      a.DragGridItem(AG, AF::kGrid, Cell(D(-3)), 0, Cell(D(4)));
      EXPECT_EQ(FollowDateOf(ids[0]), std::to_string(D(4)));
      EXPECT_EQ(HistoryOf(ids[0]), std::vector<std::string>{
                                       "Follow-up moved from 2026-06-12 to 2026-06-19: call back"});
      // The change notice brought the grid up to date: the day is no longer past due.
      EXPECT_TRUE(Items(a, D(-3)).empty());
      // The background returns to -1 once the day holds no past-due client.
      EXPECT_EQ(Shown(a, D(-3)).backColor, -1);
      EXPECT_EQ(Items(a, D(4)), std::vector<std::string>{"Acme: call back"});
    });
    // ... and the main list: Acme is no longer past due there either.
    EXPECT_EQ(h.Cell(VT, MW::kList, 0, MW::kFollowUpColumn), "2026-06-19");
    EXPECT_GT(h.RowValue(VT, MW::kList, 0), 0);
  });
}

TEST_F(AgendaFormTest, TheKeyboardPicksAClientUpAndPutsItDownOnAnotherDay) {
  const std::vector<int> ids = Seed({Due("Acme", D(0)), Due("Beta", D(0))});
  Run([&](HeadlessToolkit& h) {
    OnAgenda(h, [&](HeadlessToolkit& a) {
      // Item -1 is the day itself; clicking it only focuses the day, as the accessible name shows.
      a.ClickGridItem(AG, AF::kGrid, Cell(D(0)), -1);  // the day itself: nothing opens
      EXPECT_EQ(a.AccessibleName(AG, AF::kGrid), "Monday 15 June, today: 2 follow-ups");
      // The first Down enters the day's first client and the second reaches Beta. Both keys are
      // consumed, so kNone comes back.
      EXPECT_EQ(a.PressKey(AG, AF::kGrid, agenda::kKeyDown), key::kNone);
      EXPECT_EQ(a.PressKey(AG, AF::kGrid, agenda::kKeyDown), key::kNone);
      EXPECT_EQ(a.AccessibleName(AG, AF::kGrid), "Monday 15 June, today: 2 follow-ups; Beta");
      // Space picks Beta up. Right moves the target one day and Down one week, so 15 + 1 + 7 gives
      // 23 June, D(8).
      a.PressKey(AG, AF::kGrid, agenda::kKeySpace);
      a.PressKey(AG, AF::kGrid, agenda::kKeyRight);
      a.PressKey(AG, AF::kGrid, agenda::kKeyDown);
      EXPECT_EQ(a.GridTarget(AG, AF::kGrid), Cell(D(8)));
      EXPECT_EQ(a.AccessibleName(AG, AF::kGrid), "Tuesday 23 June: no follow-ups");
      EXPECT_EQ(FollowDateOf(ids[1]), std::to_string(D(0)));  // nothing moves before Enter
      a.PressKey(AG, AF::kGrid, agenda::kKeyEnter);
      EXPECT_EQ(FollowDateOf(ids[1]), std::to_string(D(8)));
      // After the drop the target is cleared and focus follows Beta to item 0 of its new day.
      EXPECT_EQ(a.GridTarget(AG, AF::kGrid), -1);
      EXPECT_EQ(a.GridFocus(AG, AF::kGrid), (GridHit{Cell(D(8)), 0}));
      EXPECT_EQ(HistoryOf(ids[1]).size(), 1U);

      // Escape puts a carried client back; it does not close the agenda.
      a.PressKey(AG, AF::kGrid, agenda::kKeySpace);
      a.PressKey(AG, AF::kGrid, agenda::kKeyLeft);
      EXPECT_EQ(a.PressKey(AG, AF::kGrid, agenda::kKeyEscape), key::kNone);
      EXPECT_TRUE(a.IsOpen(AG));
      EXPECT_EQ(FollowDateOf(ids[1]), std::to_string(D(8)));
      EXPECT_EQ(FollowDateOf(ids[0]), std::to_string(D(0)));
    });
  });
}

TEST_F(AgendaFormTest, TheContextMenuSnoozesToTomorrowNextWeekOrADate) {
  const std::vector<int> ids =
      Seed({Due("Acme", D(-10)), Due("Beta", D(-10)), Due("Cora", D(-10))});
  Run([&](HeadlessToolkit& h) {
    OnAgenda(h, [&](HeadlessToolkit& a) {
      // The answer is set before the right-click because the click shows the menu and reads the
      // answer at once.
      a.AnswerPopup(AF::kMenuTomorrow);
      a.RightClickGridItem(AG, AF::kGrid, Cell(D(-10)), 0);
      EXPECT_EQ(FollowDateOf(ids[0]), std::to_string(D(1)));
      ASSERT_FALSE(a.PopupsShown().empty());
      // The menu shown by the right-click has six entries.
      EXPECT_EQ(a.PopupsShown().back().size(), 6U);

      a.AnswerPopup(AF::kMenuNextWeek);
      // Acme has left 5 June, so Beta is now item 0 there.
      a.RightClickGridItem(AG, AF::kGrid, Cell(D(-10)), 0);   // Beta is now first
      EXPECT_EQ(FollowDateOf(ids[1]), std::to_string(D(7)));  // next Monday (or Sunday)
      EXPECT_EQ(HistoryOf(ids[1]).size(), 1U);

      // The date dialog's handler must exist before the menu choice opens it. PickDate takes
      // month, day and year, so this is 2 July 2026.
      a.OnForm(AS, [](HeadlessToolkit& d) {
        d.PickDate(AS, AF::kDatePicker, 7, 2, 2026);
        d.Click(AS, AF::kDateOk);
      });
      a.AnswerPopup(AF::kMenuDate);
      a.RightClickGridItem(AG, AF::kGrid, Cell(D(-10)), 0);
      EXPECT_EQ(FollowDateOf(ids[2]), std::to_string(DayToSerial(7, 2, 2026)));

      // Next month: the same day of the month (15 June to 15 July).
      a.AnswerPopup(AF::kMenuNextMonth);
      a.RightClickGridItem(AG, AF::kGrid, Cell(D(1)), 0);
      EXPECT_EQ(FollowDateOf(ids[0]), std::to_string(DayToSerial(7, 15, 2026)));
      a.AnswerPopup(AF::kMenuTomorrow);
      // Steps to July to reach Acme; Tomorrow again counts from today, giving 16 June rather than
      // 16 July.
      a.Click(AG, AF::kNext);
      a.RightClickGridItem(AG, AF::kGrid, Cell(DayToSerial(7, 15, 2026)), 0);
      a.Click(AG, AF::kPrevious);
      EXPECT_EQ(FollowDateOf(ids[0]), std::to_string(D(1)));

      // A cancelled date moves nothing.
      a.OnForm(AS, [](HeadlessToolkit& d) { d.Click(AS, AF::kDateCancel); });
      a.AnswerPopup(AF::kMenuDate);
      a.RightClickGridItem(AG, AF::kGrid, Cell(D(1)), 0);
      EXPECT_EQ(FollowDateOf(ids[0]), std::to_string(D(1)));
      // Three history lines, from Tomorrow, Next month and Tomorrow; the cancelled date added
      // none.
      EXPECT_EQ(HistoryOf(ids[0]).size(), 3U);
    });
  });
}

TEST_F(AgendaFormTest, AClickOpensTheClientAndMoreOpensTheDay) {
  // Four clients on Thursday 18 June; the month grid shows three and "+1 more".
  Seed({Due("Acme", D(3)), Due("Beta", D(3)), Due("Cora", D(3)), Due("Dunn", D(3), "visit")});
  Run([&](HeadlessToolkit& h) {
    OnAgenda(h, [&](HeadlessToolkit& a) {
      std::string opened;
      a.OnForm(CD, [&](HeadlessToolkit& c) {
        opened = c.Text(CD, 100);
        c.Close(CD);
      });
      // Item 1 is Beta, the second seeded record, so the contact form opens on record 2.
      a.ClickGridItem(AG, AF::kGrid, Cell(D(3)), 1);
      EXPECT_TRUE(a.Unused().empty());
      EXPECT_EQ(program->contact.RecNum, 2);

      std::vector<std::string> rows;
      std::string title;
      a.OnForm(AD, [&](HeadlessToolkit& d) {
        rows = d.RowTexts(AD, AF::kDayList);
        title = d.Title(AD);
        // Row 3 is Dunn; column 1 holds the action.
        EXPECT_EQ(d.Cell(AD, AF::kDayList, 3, 1), "visit");
        d.OnForm(CD, [](HeadlessToolkit& c) { c.Close(CD); });
        d.DoubleClickRow(AD, AF::kDayList, 3);
        EXPECT_EQ(program->contact.RecNum, 4);
        d.Click(AD, AF::kDayClose);
      });
      // With three shown, item 3 is the "+1 more" entry, which opens the day list holding all four
      // clients.
      a.ClickGridItem(AG, AF::kGrid, Cell(D(3)), 3);  // "+1 more"
      EXPECT_EQ(rows, (std::vector<std::string>{"Acme", "Beta", "Cora", "Dunn"}));
      EXPECT_EQ(title, "Follow-ups of Thursday 18 June");
    });
  });
}

TEST_F(AgendaFormTest, ItFollowsTheQuickFindWhenAsked) {
  Seed({Due("Acme", D(1)), Due("Beta", D(1)), Due("Acorn", D(1))});
  Run([&](HeadlessToolkit& h) {
    // Following the list is disabled until the main list's quick find holds text.
    OnAgenda(h, [&](HeadlessToolkit& a) { EXPECT_FALSE(a.Enabled(AG, AF::kFollowList)); });
    h.Type(VT, MW::kFind, "ac");
    OnAgenda(h, [&](HeadlessToolkit& a) {
      EXPECT_EQ(Items(a, D(1)).size(), 3U);
      a.Click(AG, AF::kFollowList);
      // Following the quick find "ac" keeps Acme and Acorn and drops Beta; a second click shows
      // all three again.
      EXPECT_EQ(Items(a, D(1)), (std::vector<std::string>{"Acme", "Acorn"}));
      a.Click(AG, AF::kFollowList);
      EXPECT_EQ(Items(a, D(1)).size(), 3U);
    });
  });
}

// Acme is 5 days past due, Beta and Cora are due today, and Dunn has no follow-up.
TEST_F(AgendaFormTest, TheChartsCountDueContactsAndQuietClients) {
  const std::vector<int> ids =
      Seed({Due("Acme", D(-5)), Due("Beta", D(0)), Due("Cora", D(0)), MakeClient("Dunn")});
  Run([&](HeadlessToolkit& h) {
    const int64_t now = UtcSeconds(clock.Now());
    // One call an hour ago for Acme, and one meeting 70 days ago for Beta.
    Activity call{0, ids[0], now - 3600, ActivityKind::Call, "rang", 0, {}, {}, 0};
    Activity old{0, ids[1], now - 70 * 86400, ActivityKind::Meeting, "met", 0, {}, {}, 0};
    ASSERT_TRUE(program->history.Add(call).ok());
    ASSERT_TRUE(program->history.Add(old).ok());
    OnAgenda(h, [&](HeadlessToolkit& a) {
      a.Click(AG, AF::kCharts);
      EXPECT_FALSE(a.Showing(AG, AF::kGrid));
      const ChartData due = a.Chart(AG, AF::kDueChart);
      // One "past due" bar plus 28 days.
      ASSERT_EQ(due.labels.size(), 29U);
      EXPECT_EQ(due.series[0].values[0], 1);  // past due
      EXPECT_EQ(due.series[0].values[1], 2);  // today
      EXPECT_EQ(due.alertBar, 0);
      EXPECT_EQ(a.AccessibleName(AG, AF::kDueChart),
                "Follow-ups due in the next four weeks: 1 past due, 2 due today");
      const ChartData contacts = a.Chart(AG, AF::kContactsChart);
      EXPECT_TRUE(contacts.stacked);
      ASSERT_EQ(contacts.series.size(), 4U);
      EXPECT_EQ(contacts.series[0].values.back(), 1);  // the call of this week
      // Ten weeks back is index 1 of twelve weekly bars, since the last bar is this week.
      EXPECT_EQ(contacts.series[1].values.back(), 0);  // the meeting is ten weeks old
      EXPECT_EQ(contacts.series[1].values[1], 1);
      // Beta's last contact was 70 days ago; Cora and Dunn were never contacted.
      EXPECT_EQ(a.Chart(AG, AF::kQuietChart).series[0].values, (std::vector<double>{3, 3, 2}));
      a.ClickBar(AG, AF::kQuietChart, 2);
      EXPECT_EQ(a.RowTexts(AG, AF::kQuietList), (std::vector<std::string>{"Cora", "Dunn"}));
      EXPECT_EQ(a.Cell(AG, AF::kQuietList, 0, 1), "never");

      const std::string path = folder.File("charts.pdf");
      // The file dialog's answer is set before the Save click opens it.
      a.AnswerFileDialog(path);
      a.Click(AG, AF::kSaveCharts);
      ASSERT_EQ(a.SavedCharts().size(), 1U);
      EXPECT_EQ(a.SavedCharts()[0].first, path);
      EXPECT_NE(ReadFile(path).find("Clients not contacted"), std::string::npos);
    });
  });
}

}  // namespace
}  // namespace vt::test
