/*
 * Unit tests for the agenda's logic, free of any window. Days are integer serials built by
 * DayToSerial(month, day, year), and consecutive days differ by one. The tests cover grid layout
 * by view and first weekday, period stepping and titles, building day cells with caps and filters,
 * snooze arithmetic and the keyboard cursor. They also cover chart series and the queries and
 * writes on a temporary SQLite store.
 */
#include "agenda/agenda.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activity_store.h"
#include "core/day_serial.h"
#include "support/store_access.h"
#include "support/temp_folder.h"

namespace vt::agenda {
namespace {

// Weekday numbers run from Monday as 0 to Sunday as 6; 1 January 2000 gives 5, a Saturday.
constexpr int kMonday = 0, kSunday = 6;
const int kDec15 = DayToSerial(12, 15, 2026);  // a Tuesday

TEST(AgendaGridTest, DaysOfMonthAndWeekFollowTheFirstWeekday) {
  struct Case {
    View view;
    int anchor, firstWeekday;
    int first, count;
  };
  // 1 December 2026 is a Tuesday, so a Monday-first grid backs up one day and a Sunday-first grid
  // two. 1 February 2027 is a Monday and starts its own grid.
  const Case cases[] = {
      // December 2026 starts on a Tuesday: the grid starts on Monday 30 November.
      {View::Month, kDec15, kMonday, DayToSerial(11, 30, 2026), 42},
      {View::Month, kDec15, kSunday, DayToSerial(11, 29, 2026), 42},
      // A month that starts on the week's first day starts the grid.
      {View::Month, DayToSerial(2, 20, 2027), kMonday, DayToSerial(2, 1, 2027), 42},
      {View::Week, kDec15, kMonday, DayToSerial(12, 14, 2026), 7},
      {View::Week, DayToSerial(12, 13, 2026), kMonday, DayToSerial(12, 7, 2026), 7},
      {View::Week, DayToSerial(12, 13, 2026), kSunday, DayToSerial(12, 13, 2026), 7},
  };
  for (const Case& c : cases) {
    const std::vector<int> days = GridDays(c.view, c.anchor, c.firstWeekday);
    ASSERT_EQ(static_cast<int>(days.size()), c.count) << FormatDay(c.anchor);
    EXPECT_EQ(FormatDay(days.front()), FormatDay(c.first)) << FormatDay(c.anchor);
    // Days are consecutive, so 30 November plus 41 is the last cell.
    EXPECT_EQ(days.back(), c.first + c.count - 1);
  }
}

TEST(AgendaGridTest, StepsTitlesAndNames) {
  // Stepping a month from 31 January clamps to 28 February, since 2027 is not a leap year.
  EXPECT_EQ(FormatDay(StepPeriod(View::Month, DayToSerial(1, 31, 2027), 1)), "2027-02-28");
  EXPECT_EQ(FormatDay(StepPeriod(View::Month, DayToSerial(1, 15, 2027), -1)), "2026-12-15");
  EXPECT_EQ(FormatDay(StepPeriod(View::Week, kDec15, -1)), "2026-12-08");
  EXPECT_EQ(PeriodTitle(View::Month, kDec15, kMonday), "December 2026");
  EXPECT_EQ(PeriodTitle(View::Week, kDec15, kMonday), "Week of 14 December 2026");
  EXPECT_EQ(PeriodTitle(View::Week, kDec15, kSunday), "Week of 13 December 2026");
  EXPECT_EQ(LongDayName(kDec15), "Tuesday 15 December");
  EXPECT_EQ(Weekday(DayToSerial(1, 1, 2000)), 5);  // a Saturday
}

TEST(AgendaCellsTest, ItemsMorePastDueTodayAndTheFilter) {
  const int today = kDec15;
  const std::vector<int> days = GridDays(View::Week, today, kMonday);  // 14..20 December
  const std::vector<FollowUpEntry> entries = {
      {1, today - 1, "Acme", "call back"}, {2, today - 1, "Beta", ""},
      {3, today - 1, "Cora", ""},          {4, today - 1, "Dunn", ""},
      {5, today, "Eton", "quote"},         {6, today + 30, "Far", ""},  // outside the week
      {7, today + 2, "Gale", ""}};
  // The last argument caps the clients shown per cell: Monday's four entries with a cap of 2 give
  // two shown and more == 2. Far, 30 days out, falls outside the week and is dropped.
  std::vector<DayCell> cells = BuildCells(days, 0, entries, today, 2);
  ASSERT_EQ(cells.size(), 7U);
  const DayCell& monday = cells[0];
  ASSERT_EQ(monday.shown.size(), 2U);
  EXPECT_EQ(monday.shown[0].Text(), "Acme: call back");
  EXPECT_EQ(monday.more, 2);
  EXPECT_EQ(monday.MoreText(), "+2 more");
  EXPECT_TRUE(monday.pastDue);
  EXPECT_EQ(monday.AccessibleName(), "Monday 14 December: 4 follow-ups, 4 past due");
  EXPECT_EQ(cells[1].AccessibleName(), "Tuesday 15 December, today: 1 follow-up");
  EXPECT_FALSE(cells[1].pastDue);
  EXPECT_EQ(cells[2].AccessibleName(), "Wednesday 16 December: no follow-ups");
  EXPECT_EQ(cells[3].shown.size(), 1U);

  // A filter (the main list's quick find) leaves out what it hides.
  cells = BuildCells(days, 0, entries, today, 2, [](int recNum) { return recNum % 2 == 1; });
  EXPECT_EQ(cells[0].Total(), 2);
  EXPECT_EQ(cells[0].more, 0);
  EXPECT_EQ(cells[3].Total(), 1);

  // In a month grid the neighbouring months' days are marked.
  cells = BuildCells(GridDays(View::Month, today, kMonday), 12, entries, today, 3);
  EXPECT_FALSE(cells[0].inPeriod);  // 30 November
  EXPECT_TRUE(cells[1].inPeriod);
}

TEST(AgendaSnoozeTest, TomorrowAndNextWeek) {
  EXPECT_EQ(SnoozeTomorrow(kDec15), kDec15 + 1);
  // Tuesday 15 December snoozes to the start of the next week: Monday 21 or Sunday 20, depending
  // on the first weekday.
  EXPECT_EQ(FormatDay(SnoozeNextWeek(kDec15, kMonday)), "2026-12-21");
  EXPECT_EQ(FormatDay(SnoozeNextWeek(kDec15, kSunday)), "2026-12-20");
  // From Sunday 20 with Monday-first weeks, next week begins the next day.
  EXPECT_EQ(FormatDay(SnoozeNextWeek(DayToSerial(12, 20, 2026), kMonday)), "2026-12-21");
}

// Two rows of a week each: [0] two clients, [1] nothing, [7] one client with "+2 more".
std::vector<DayCell> KeyCells() {
  // Cells 0 and 7 share a column, one week apart, so Down from cell 0's last item reaches cell 7.
  std::vector<DayCell> cells(14);
  for (size_t i = 0; i < cells.size(); ++i) cells[i].day = kDec15 + static_cast<int>(i);
  cells[0].shown = {{1, "A", ""}, {2, "B", ""}};
  cells[7].shown = {{3, "C", ""}};
  cells[7].more = 2;
  return cells;
}

TEST(AgendaKeysTest, ArrowsMoveThroughDaysAndClients) {
  const std::vector<DayCell> cells = KeyCells();
  struct Step {
    int key;
    KeyAction action;
    int cell, item;
  };
  // Down walks cell 0's two clients and then the next week's cell. Item 1 of cell 7 is its "+2
  // more" entry, so Enter there opens the day. Down past the last item holds. Up from cell 7's
  // item 0 returns to cell 0's last client. Right lands on the empty day (item -1), where Space
  // and Enter do nothing. Left is held at cell 0.
  const Step steps[] = {
      {kKeyDown, KeyAction::Moved, 0, 0},  {kKeyDown, KeyAction::Moved, 0, 1},
      {kKeyEnter, KeyAction::Open, 0, 1},  {kKeyDown, KeyAction::Moved, 7, 0},
      {kKeyDown, KeyAction::Moved, 7, 1},  {kKeyEnter, KeyAction::OpenDay, 7, 1},
      {kKeyDown, KeyAction::Moved, 7, 1},  {kKeyUp, KeyAction::Moved, 7, 0},
      {kKeyUp, KeyAction::Moved, 0, 1},    {kKeyRight, KeyAction::Moved, 1, -1},
      {kKeySpace, KeyAction::None, 1, -1}, {kKeyEnter, KeyAction::None, 1, -1},
      {kKeyLeft, KeyAction::Moved, 0, 0},  {kKeyLeft, KeyAction::Moved, 0, 0},
      {9, KeyAction::None, 0, 0},
  };
  Cursor cursor;
  for (const Step& s : steps) {
    EXPECT_EQ(OnKey(cursor, s.key, cells), s.action) << "key " << s.key;
    EXPECT_EQ(cursor.cell, s.cell) << "key " << s.key;
    EXPECT_EQ(cursor.item, s.item) << "key " << s.key;
  }
}

TEST(AgendaKeysTest, SpacePicksUpArrowsAimEnterDropsEscapeCancels) {
  const std::vector<DayCell> cells = KeyCells();
  // Starts on the second client of cell 0.
  Cursor cursor{0, 1, false, -1};
  EXPECT_EQ(OnKey(cursor, kKeySpace, cells), KeyAction::PickedUp);
  EXPECT_TRUE(cursor.carrying);
  EXPECT_EQ(OnKey(cursor, kKeyRight, cells), KeyAction::Moved);
  EXPECT_EQ(OnKey(cursor, kKeyDown, cells), KeyAction::Moved);
  // Right gives target 1 and Down gives 8. Another Down would reach 15, past the last cell, so the
  // target is held at 13.
  EXPECT_EQ(OnKey(cursor, kKeyDown, cells), KeyAction::Moved);  // held at the last cell
  EXPECT_EQ(cursor.target, 13);
  EXPECT_EQ(OnKey(cursor, kKeyUp, cells), KeyAction::Moved);
  // Up from 13 moves back a week to 6.
  EXPECT_EQ(cursor.target, 6);
  EXPECT_EQ(OnKey(cursor, kKeyEnter, cells), KeyAction::Drop);
  EXPECT_FALSE(cursor.carrying);
  // Drop keeps the target, cell and item, so the caller knows which client moves and to which
  // cell.
  EXPECT_EQ(cursor.target, 6);
  EXPECT_EQ(cursor.cell, 0);
  EXPECT_EQ(cursor.item, 1);  // the client carried

  EXPECT_EQ(OnKey(cursor, kKeySpace, cells), KeyAction::PickedUp);
  // Escape only ends the carry; the cursor's day and client are not checked here.
  EXPECT_EQ(OnKey(cursor, kKeyEscape, cells), KeyAction::Cancel);
  EXPECT_FALSE(cursor.carrying);
}

TEST(AgendaChartsTest, DueContactsAndQuietSeries) {
  const int today = kDec15;
  // With a 28-day horizon there are 29 bars. Bar 0 gathers every past-due day, here today-40 and
  // today-1, so it holds 2. today+27 is bar 28, and today+28 is outside and not counted.
  const ChartSeries due = DueChart({{1, today - 40, "", ""},
                                    {2, today - 1, "", ""},
                                    {3, today, "", ""},
                                    {4, today, "", ""},
                                    {5, today + 27, "", ""},
                                    {6, today + 28, "", ""}},
                                   today, 28);
  ASSERT_EQ(due.labels.size(), 29U);
  EXPECT_EQ(due.labels[0], "Past due");
  EXPECT_EQ(due.labels[1], "Tue 15");
  EXPECT_EQ(due.series[0].values[0], 2);
  EXPECT_EQ(due.series[0].values[1], 2);
  EXPECT_EQ(due.series[0].values[28], 1);

  // Twelve weeks ending on Monday 14 December at UTC midnight; 14 December minus 77 days is 28
  // September.
  const std::vector<int64_t> starts = WeekStarts(today, kMonday, 12);
  ASSERT_EQ(starts.size(), 12U);
  EXPECT_EQ(starts.back(), UtcSeconds({2026, 12, 14, 0, 0, 0}));
  EXPECT_EQ(starts.front(), UtcSeconds({2026, 9, 28, 0, 0, 0}));
  const int64_t thisWeek = starts.back();
  // Both calls fall in the last week, giving 2. The meeting one second before this week falls in
  // week 10. The note precedes the first week and is dropped, and the printed entry is not a
  // contact.
  const ChartSeries contacts =
      ContactsChart({{thisWeek, ActivityKind::Call},
                     {thisWeek + 100, ActivityKind::Call},
                     {thisWeek - 1, ActivityKind::Meeting},     // the week before
                     {starts.front() - 1, ActivityKind::Note},  // too old
                     {thisWeek, ActivityKind::Printed}},        // not a contact
                    starts);
  ASSERT_EQ(contacts.series.size(), 4U);
  EXPECT_EQ(contacts.series[0].name, "Call");
  EXPECT_EQ(contacts.series[0].values[11], 2);
  EXPECT_EQ(contacts.series[1].values[10], 1);
  EXPECT_EQ(contacts.series[3].values[0], 0);
  EXPECT_EQ(contacts.labels[11], "14 Dec");

  constexpr int64_t kDay = 86400;
  const int64_t now = thisWeek;
  const ChartSeries quiet =
      QuietChart({0, now - 29 * kDay, now - 30 * kDay, now - 75 * kDay, now - 200 * kDay}, now);
  EXPECT_EQ(quiet.labels, (std::vector<std::string>{"30+ days", "60+ days", "90+ days"}));
  EXPECT_EQ(quiet.series[0].values, (std::vector<double>{4, 3, 2}));
}

class AgendaStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store.Open(dir.File("Clients.db3"))); }
  int Add(const std::string& name, const std::string& flag, const std::string& date,
          const std::string& action = "") {
    ClientRecord rec;
    rec[Field::Client] = name;
    rec[Field::FollowFlag] = flag;
    rec[Field::FollowDate] = date;
    rec[Field::Action] = action;
    const SaveOutcome out = store.SaveClient(rec, false, 0);
    EXPECT_TRUE(out.saved);
    return out.recNum;
  }
  test::TempFolder dir;
  ClientStore store;
  // The clock is fixed at 15 December 2026 09:00, and the history store shares the client store's
  // database.
  FixedClock clock{{2026, 12, 15, 9, 0, 0}};
  ActivityStore history{store, clock};
};

TEST_F(AgendaStoreTest, OneQueryFindsTheFollowUpsOfARangeHoweverTheDateIsStored) {
  const int d = kDec15;
  Add("zeta", "1", std::to_string(d));
  Add("Alpha", "1", std::to_string(d));
  Add("Off", "0", std::to_string(d));
  Add("Before", "1", std::to_string(d - 1));
  Add("After", "1", std::to_string(d + 8));
  // Stored dates may carry a fraction. d+6.5 rounds to d+7 and falls past the inclusive range d to
  // d+6, while d-0.5 rounds to d and falls inside.
  Add("Half", "1", std::to_string(d + 6) + ".5");      // rounds to d + 7: outside
  Add("Fraction", "1", std::to_string(d - 1) + ".5");  // rounds to d: inside
  // A trailing "x" still reads as d+3. Blank dates and the flag "0" are left out.
  Add("Texted", "1", std::to_string(d + 3) + "x");
  Add("Blank", "1", "");
  std::vector<FollowUpEntry> out;
  ASSERT_TRUE(LoadEntries(store, d, d + 6, out));
  std::vector<std::string> names;
  for (const FollowUpEntry& e : out) names.push_back(e.client + "@" + std::to_string(e.day - d));
  // Results come by day, then by name with case ignored, so zeta follows Fraction.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha@0", "Fraction@0", "zeta@0", "Texted@3"}));
}

TEST_F(AgendaStoreTest, MoveFollowUpWritesTheDateAndItsHistoryLineOnce) {
  const int recNum = Add("Acme", "1", std::to_string(kDec15), "call back");
  const int off = Add("Quiet", "0", std::to_string(kDec15));
  int notices = 0;
  ClientStore::Subscription watch = store.Subscribe([&](const ClientChanges& c) {
    ++notices;
    EXPECT_EQ(c.updated, std::vector<int>{recNum});
  });
  // One call writes the date, one FollowUp history line with both dates in ISO form and the
  // action, and one change notice naming only this record.
  ASSERT_TRUE(history.MoveFollowUp(recNum, kDec15 + 3).ok());
  ClientRecord rec;
  ASSERT_TRUE(store.ReadClient(recNum, rec).ok());
  EXPECT_EQ(rec[Field::FollowDate], std::to_string(kDec15 + 3));
  std::vector<Activity> entries;
  ASSERT_TRUE(history.ForClient(recNum, entries).ok());
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].kind, ActivityKind::FollowUp);
  EXPECT_EQ(entries[0].text, "Follow-up moved from 2026-12-15 to 2026-12-18: call back");
  EXPECT_EQ(notices, 1);

  // The same day again changes nothing; a client without a follow-up is refused.
  ASSERT_TRUE(history.MoveFollowUp(recNum, kDec15 + 3).ok());
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(history.MoveFollowUp(off, kDec15 + 1).code, SQLITE_NOTFOUND);
  ASSERT_TRUE(store.ReadClient(off, rec).ok());
  EXPECT_EQ(rec[Field::FollowDate], std::to_string(kDec15));
  ASSERT_TRUE(history.ForClient(recNum, entries).ok());
  EXPECT_EQ(entries.size(), 1U);
}

TEST_F(AgendaStoreTest, AFailedHistoryLineLeavesTheDateAsItWas) {
  const int recNum = Add("Acme", "1", std::to_string(kDec15));
  sqlite3* db = test::StoreHandle(store);
  // A trigger makes every insert into Activities fail, so the history line cannot be written.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER NoHistory BEFORE INSERT ON Activities BEGIN "
                         "SELECT RAISE(FAIL, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_FALSE(history.MoveFollowUp(recNum, kDec15 + 1).ok());
  ClientRecord rec;
  ASSERT_TRUE(store.ReadClient(recNum, rec).ok());
  // The date update is undone along with the failed history line.
  EXPECT_EQ(rec[Field::FollowDate], std::to_string(kDec15));
}

TEST_F(AgendaStoreTest, LastContactsAndContactsSince) {
  const int a = Add("Acme", "0", "");
  const int b = Add("Beta", "0", "");
  Add("Cora", "0", "");
  Activity call{0, a, 1000, ActivityKind::Call, "x", 0, {}, {}, 0};
  Activity created{0, b, 500, ActivityKind::Created, "", 0, {}, {}, 0};
  Activity print{0, a, 3000, ActivityKind::Printed, "", 0, {}, {}, 0};
  ASSERT_TRUE(history.Add(call).ok());
  ASSERT_TRUE(history.Add(created).ok());
  ASSERT_TRUE(history.Add(print).ok());
  std::vector<ActivityStore::LastContact> last;
  ASSERT_TRUE(history.LastContacts(last).ok());
  ASSERT_EQ(last.size(), 3U);
  EXPECT_EQ(last[0].client, "Acme");
  // LastContacts gives one entry per client. Acme's print at 3000 is not a contact, so its call at
  // 1000 counts.
  EXPECT_EQ(last[0].at, 1000);  // the print is not a contact
  EXPECT_EQ(last[1].at, 500);   // never contacted: since it was made
  // Cora has no activity at all, so her time is 0.
  EXPECT_EQ(last[2].at, 0);
  std::vector<std::pair<int64_t, ActivityKind>> since;
  // Only Acme's call at 1000 is a contact at or after 900; the created entry at 500 is too early
  // and the print is not a contact.
  ASSERT_TRUE(history.ContactsSince(900, since).ok());
  ASSERT_EQ(since.size(), 1U);
  EXPECT_EQ(since[0].second, ActivityKind::Call);
}

}  // namespace
}  // namespace vt::agenda
