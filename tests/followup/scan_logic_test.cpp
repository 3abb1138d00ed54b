// The follow-up scan as plain logic: which clients a range finds, the start-up decision, the
// rows of the results, the sort state and the roll forward over a real store.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/client_store.h"
#include "core/day_serial.h"
#include "core/ini_file.h"
#include "core/text_util.h"
#include "followup/followup_scan.h"
#include "support/program_fixture.h"
#include "support/recording_messages.h"
#include "support/temp_folder.h"

namespace vt::test {
namespace {

// A fixed day serial, so that no result depends on the real clock; every date in the tests below
// is an offset from it.
const int kToday = DayToSerial(6, 15, 2026);

// Each test gets an empty client store in its own temporary folder. The names map turns the signed
// record numbers a scan returns back into readable client names.
class ScanLogicTest : public ::testing::Test {
 protected:
  // ASSERT stops the test here if the database file cannot be opened, so no test body runs against
  // a closed store.
  void SetUp() override { ASSERT_TRUE(store.Open(folder.File("Clients.db3"))); }

  // Saves one new client with the given follow-up flag, date text and action, and files its name
  // under the record number the save returns. A failed save is reported by the client's name.
  int Add(const std::string& name, const std::string& flag, const std::string& date,
          const std::string& action) {
    ClientRecord rec = MakeClient(name, name + " contact", "555-0100");
    rec[Field::FollowFlag] = flag;
    rec[Field::FollowDate] = date;
    rec[Field::Action] = action;
    const SaveOutcome out = store.SaveClient(rec, false, 0, true);
    EXPECT_TRUE(out.saved) << name;
    names[out.recNum] = name;
    return out.recNum;
  }
  // A day of 0 is stored as empty date text, which is how "NoDate" gets no follow-up date; any
  // other day is stored as its decimal serial.
  int Add(const std::string& name, const std::string& flag, int day,
          const std::string& action = "") {
    return Add(name, flag, day ? std::to_string(day) : std::string(), action);
  }

  // The hits as names, "-" in front of a past-due one.
  std::vector<std::string> Found(int start, int end) {
    std::vector<std::string> out;
    // A negative hit marks a past-due client, and std::abs recovers the record number: a hit of -5
    // for "First" becomes "-First".
    for (int32_t hit : FindFollowUps(store, start, end, kToday))
      out.push_back((hit < 0 ? "-" : "") + names[std::abs(hit)]);
    return out;
  }

  int StoredDay(int recNum) {
    ClientRecord rec;
    EXPECT_TRUE(store.LoadClient(recNum, rec));
    // Reads the follow-up date back as a whole day number, so a test can compare it with kToday
    // offsets.
    return RoundedNumber(rec[Field::FollowDate]);
  }

  // Members are built in declaration order, so messages exists before store takes it, and store is
  // destroyed before the folder that holds its file.
  TempFolder folder;
  RecordingMessages messages;
  ClientStore store{messages};
  std::map<int, std::string> names;
};

TEST_F(ScanLogicTest, RangeEndsBelongToTheRangeAndOnlyTheExactFlagIsFound) {
  const int start = kToday - 3, end = kToday + 3;
  // Clients sit one day outside each end, on each end and inside the range. The flag variants
  // below show that only the exact text "1" counts as on.
  Add("Before", "1", start - 1);
  Add("First", "1", start);
  Add("Yesterday", "1", kToday - 1);
  Add("Today", "1", kToday);
  Add("Last", "1", end);
  Add("After", "1", end + 1);
  Add("Off", "0", kToday);
  Add("Empty", "", kToday);
  Add("Blank", " 1", kToday);
  Add("Padded", "1 ", kToday);
  Add("Leading", "01", kToday);
  Add("Word", "True", kToday);
  Add("NoDate", "1", 0);
  // Date text that is not a number is never found, even by the widest range.
  Add("BadDate", "1", "soon", "");

  struct Case {
    int start, end;
    std::vector<std::string> found;
  };
  // Whole vectors are compared, so the expected order matters too. Only days before kToday get
  // "-": "After" at end+1 is found without it.
  const Case cases[] = {
      {start, end, {"-First", "-Yesterday", "Today", "Last"}},
      // The same first and last day: exactly the clients of that day.
      {kToday, kToday, {"Today"}},
      {start, start, {"-First"}},
      {end + 1, end + 1, {"After"}},
      // The start-up range: every date up to today, never a client without a date.
      {1, kToday, {"-Before", "-First", "-Yesterday", "Today"}},
      {kToday + 10, kToday + 20, {}},
  };
  // On a failure, the range is printed as readable dates.
  for (const Case& c : cases)
    EXPECT_EQ(Found(c.start, c.end), c.found) << FormatDay(c.start) << " to " << FormatDay(c.end);
}

TEST_F(ScanLogicTest, AFailingQueryFindsNothingAndOnlyTheManualScanSaysSo) {
  Add("Today", "1", kToday);
  ScanState state;
  // While the store is open, the scan returns its hit count and shows no box.
  EXPECT_EQ(ScanFollowUps(state, store, messages, kToday, 1, kToday, true, "SF"), 1);
  EXPECT_TRUE(messages.boxes.empty());

  // Closing the store makes the next query fail.
  store.Close();
  // A stale hit is seeded here to show that a failed scan clears the list.
  state.ScanHits = {7};
  // The start-up scan (false) fails silently.
  EXPECT_EQ(ScanFollowUps(state, store, messages, kToday, 1, kToday, false, "VT"), 0);
  EXPECT_TRUE(messages.boxes.empty());
  EXPECT_TRUE(state.ScanHits.empty());

  messages.Answer(1);
  // A manual scan that fails shows exactly one "No Followups Found" box, under the parent name
  // passed in.
  EXPECT_EQ(ScanFollowUps(state, store, messages, kToday, 1, kToday, true, "SF"), 0);
  ASSERT_EQ(messages.boxes.size(), 1u);
  const MarkupArgs& box = messages.boxes[0];
  EXPECT_EQ(box.parent, "SF");
  EXPECT_EQ(box.title, "No Followups Found");
  EXPECT_EQ(box.message, "No followups have been found for the specified period.{f10}");
  EXPECT_EQ(box.detail, "");
  EXPECT_EQ(box.buttons, "&OK{G,f7}");
  EXPECT_EQ(box.preset, 1);
  EXPECT_EQ(box.style, "C");
}

TEST(StartupScanDueTest, ScanOnceWaitsForTheNextDay) {
  struct Case {
    bool scanOnce;
    int lastDate;
    bool due;
  };
  // When scanOnce is off, the scan is always due, even with a last date in the future. When it is
  // on, the scan is due only if the last scan day is before today, and 0 (never scanned) counts as
  // before.
  const Case cases[] = {{false, kToday, true}, {false, kToday + 5, true},
                        {true, 0, true},       {true, kToday - 1, true},
                        {true, kToday, false}, {true, kToday + 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(StartupScanDue(c.scanOnce, c.lastDate, kToday), c.due)
        << "scanOnce " << c.scanOnce << ", last " << c.lastDate - kToday;
}

TEST(ScanSortTest, HeaderClicksReverseTheColumnOrStartAnotherAscending) {
  ScanSort sort;
  EXPECT_EQ(sort.column, ScanSort::kDateColumn);
  EXPECT_FALSE(sort.descending);
  struct Step {
    int clicked;
    bool accepted;
    int column;
    bool descending;
  };
  // The first click on 3 reverses the default column, so these steps expect kDateColumn to be 3; a
  // second click on 3 turns it back to ascending. -1 reverses the current column, 0. Column 5 is
  // refused with 5 columns and leaves the state as it was.
  const Step steps[] = {{3, true, 3, true},  {3, true, 3, false}, {0, true, 0, false},
                        {-1, true, 0, true}, {5, false, 0, true}, {4, true, 4, false}};
  for (const Step& s : steps) {
    EXPECT_EQ(sort.HeaderClicked(s.clicked, 5), s.accepted) << s.clicked;
    EXPECT_EQ(sort.column, s.column) << s.clicked;
    EXPECT_EQ(sort.descending, s.descending) << s.clicked;
  }
}

TEST_F(ScanLogicTest, ResultRowsLeaveOutLostClientsAndFollowTheStoredDate) {
  const int pastDue = Add("Past Due", "1", kToday - 2, "Call back");
  const int gone = Add("Gone", "1", kToday - 1);
  const int today = Add("Due Today", "1", kToday);
  const int moved = Add("Moved", "1", kToday - 4);
  const int off = Add("Switched Off", "1", kToday - 3);
  std::vector<int32_t> hits = {-pastDue, -gone, today, -moved, -off};
  // The deleted client keeps its hit but must not produce a row.
  ASSERT_EQ(store.DeleteClient(gone), SQLITE_OK);
  // Saved elsewhere since the scan: no date any more.
  ClientRecord rec;
  ASSERT_TRUE(store.LoadClient(moved, rec));
  rec[Field::FollowDate] = "";
  ASSERT_TRUE(store.SaveClient(rec, true, moved, true).saved);
  // Its follow-up switched off since the scan: still listed, dated, but not past due.
  ASSERT_TRUE(store.LoadClient(off, rec));
  rec[Field::FollowFlag] = "0";
  ASSERT_TRUE(store.SaveClient(rec, true, off, true).saved);

  // Each row carries its hit, name, contact, phone, ISO date and action. Past Due's kToday-2 shows
  // as 2026-06-13, and Switched Off's kToday-3 as 2026-06-12.
  const std::vector<ScanRow> rows = ReadScanRows(store, hits, kToday);
  const std::vector<ScanRow> expected = {
      {-pastDue, "Past Due", "Past Due contact", "555-0100", "2026-06-13", "Call back"},
      {today, "Due Today", "Due Today contact", "555-0100", "2026-06-15", ""},
      {moved, "Moved", "Moved contact", "555-0100", "", ""},
      {off, "Switched Off", "Switched Off contact", "555-0100", "2026-06-12", ""}};
  EXPECT_EQ(rows, expected);
  // ReadScanRows rewrites hits in place: Moved (now undated) and Switched Off (now off) turn
  // positive because they are no longer past due. The lost client's entry is left as it was.
  EXPECT_EQ(hits, (std::vector<int32_t>{-pastDue, -gone, today, moved, off}));
  EXPECT_TRUE(messages.plain.empty()) << "a lost client is left out without a notice";
}

TEST_F(ScanLogicTest, EarliestFollowUpCountsOnlyFollowUpsThatAreOn) {
  // An empty store, an off flag and an empty date all give 0.
  EXPECT_EQ(EarliestFollowUp(store), 0);
  Add("Off Long Ago", "0", kToday - 400);
  Add("No Date", "1", 0);
  EXPECT_EQ(EarliestFollowUp(store), 0);
  Add("Later", "1", kToday + 5);
  // Date text with a fraction still counts as day kToday-40, which is the earliest.
  Add("Earliest", "1", std::to_string(kToday - 40) + ".4", "");
  Add("Between", "1", kToday - 3);
  EXPECT_EQ(EarliestFollowUp(store), kToday - 40);
  store.Close();
  // A failing query gives 0, not an error.
  EXPECT_EQ(EarliestFollowUp(store), 0);
}

TEST_F(ScanLogicTest, RollForwardStopsAtAFailingRowAndKeepsTheRowsBefore) {
  const int a = Add("Alpha", "1", kToday - 3);
  const int b = Add("Bravo", "1", kToday - 2);
  const int c = Add("Charlie", "1", kToday + 4);
  // RAISE(ABORT) undoes only the statement that fails, so updates already made in the transaction
  // remain and can be committed.
  ASSERT_EQ(sqlite3_exec(store.handle(),
                         ("CREATE TRIGGER refuse BEFORE UPDATE ON Clients WHEN NEW.RecNum = " +
                          std::to_string(b) + " BEGIN SELECT RAISE(ABORT, 'client is locked'); END")
                             .c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);

  // Alpha rolls, Bravo fails and Charlie is never reached. This shows the roll stops at the first
  // failing row instead of skipping it.
  const RollOutcome outcome = RollFollowDates(store, {a, b, c}, kToday);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.rolled, 1);
  EXPECT_EQ(outcome.error, "client is locked");
  EXPECT_TRUE(sqlite3_get_autocommit(store.handle())) << "the transaction was ended";

  // What reached the file, through a connection of its own.
  RecordingMessages other;
  // A second connection sees only what was committed to the file, so this checks that Alpha's roll
  // really reached the disk.
  ClientStore fresh(other);
  ASSERT_TRUE(fresh.Open(folder.File("Clients.db3")));
  std::map<int, int> days;
  fresh.ForEachClient([&](int recNum, const ClientRecord& rec) {
    days[recNum] = RoundedNumber(rec[Field::FollowDate]);
  });
  EXPECT_EQ(days[a], kToday);
  EXPECT_EQ(days[b], kToday - 2);
  EXPECT_EQ(days[c], kToday + 4);

  // Without the trigger every row rolls, the future one back to today.
  ASSERT_EQ(sqlite3_exec(store.handle(), "DROP TRIGGER refuse", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Every listed date is set to today, so Charlie's future kToday+4 also comes back to kToday.
  const RollOutcome all = RollFollowDates(store, {b, c}, kToday);
  EXPECT_TRUE(all.ok);
  EXPECT_EQ(all.rolled, 2);
  EXPECT_EQ(StoredDay(b), kToday);
  EXPECT_EQ(StoredDay(c), kToday);
}

// An update whose failure ends the whole transaction (as a full disk or an I/O error does):
// the commit after it fails too, but the error the user reads is the one that happened first.
TEST_F(ScanLogicTest, RollForwardReportsTheFirstErrorNotTheCommitAfterIt) {
  const int a = Add("Alpha", "1", kToday - 3);
  const int b = Add("Bravo", "1", kToday - 2);
  // RAISE(ROLLBACK) ends the whole transaction, as a full disk or an I/O error does, so Alpha's
  // earlier update is lost with it.
  ASSERT_EQ(sqlite3_exec(store.handle(),
                         ("CREATE TRIGGER refuse BEFORE UPDATE ON Clients WHEN NEW.RecNum = " +
                          std::to_string(b) +
                          " BEGIN SELECT RAISE(ROLLBACK, 'disk I/O error on Bravo'); END")
                             .c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);

  const RollOutcome outcome = RollFollowDates(store, {a, b}, kToday);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "disk I/O error on Bravo");
  EXPECT_EQ(outcome.rolled, 0);  // Alpha's update went with the transaction
  EXPECT_TRUE(sqlite3_get_autocommit(store.handle()));
  EXPECT_EQ(StoredDay(a), kToday - 3);
  EXPECT_EQ(StoredDay(b), kToday - 2);
}

TEST(MarkRolledTest, TurnsTheFirstPastDueEntryOfTheClientPositive) {
  // Client 7 appears twice as past due, and only its first entry is turned positive; 4 is already
  // positive.
  std::vector<int32_t> hits = {4, -7, -9, -7};
  MarkRolled(hits, 7);
  EXPECT_EQ(hits, (std::vector<int32_t>{4, 7, -9, -7}));
  MarkRolled(hits, 4);  // not past due: nothing to turn
  EXPECT_EQ(hits, (std::vector<int32_t>{4, 7, -9, -7}));
}

// When remember is on, the days are read from the Scan section of the ini file. An empty end, text
// that is not a day, or a day out of range each fall back to kToday. When it is off, held days
// that are non-zero stay, and zero ones become kToday.
TEST(LoadScanDatesTest, RememberedDaysWhenAskedAndTodayForAnyDayNotSet) {
  TempFolder folder;
  const std::string ini = folder.File("VT3.ini");
  const int june1 = DayToSerial(6, 1, 2026), june9 = DayToSerial(6, 9, 2026);
  struct Case {
    std::string start, end;
    bool remember;
    int heldStart, heldEnd;  // ScanStart and ScanEnd before the form opens
    int wantStart, wantEnd;
  };
  const Case cases[] = {
      {std::to_string(june1), std::to_string(june9), true, 0, 0, june1, june9},
      {std::to_string(june1), "", true, 0, 0, june1, kToday},
      {"soon", "99999999", true, 0, 0, kToday, kToday},
      // Off: the days of the previous scan since the start stay.
      {std::to_string(june1), std::to_string(june9), false, june9, june9, june9, june9},
      {std::to_string(june1), std::to_string(june9), false, 0, 0, kToday, kToday},
  };
  for (const Case& c : cases) {
    // Each case overwrites both keys in the same file, so no case sees the previous one's days.
    IniPut(ini, "Scan", "LastStartDate", c.start);
    IniPut(ini, "Scan", "LastEndDate", c.end);
    ScanState state;
    state.ScanStart = c.heldStart;
    state.ScanEnd = c.heldEnd;
    LoadScanDates(state, ini, c.remember, kToday);
    EXPECT_EQ(state.ScanStart, c.wantStart) << c.start << " " << c.remember;
    EXPECT_EQ(state.ScanEnd, c.wantEnd) << c.end << " " << c.remember;
  }
}

TEST(LoadScanDatesTest, AFirstScanStartsAtTheEarliestFollowUpBeforeToday) {
  TempFolder folder;
  const std::string ini = folder.File("VT3.ini");
  const int june1 = DayToSerial(6, 1, 2026);
  struct Case {
    int earliest;
    int wantStart;
  };
  // No start day is remembered here, so the start is the earliest follow-up when that is before
  // today. 0, a future day and today itself all give kToday.
  const Case cases[] = {{june1, june1}, {0, kToday}, {kToday + 3, kToday}, {kToday, kToday}};
  for (const Case& c : cases) {
    ScanState state;
    LoadScanDates(state, ini, true, kToday, [&] { return c.earliest; });
    EXPECT_EQ(state.ScanStart, c.wantStart) << c.earliest;
    EXPECT_EQ(state.ScanEnd, kToday);
  }
  // A remembered first day wins and the store is not asked.
  IniPut(ini, "Scan", "LastStartDate", std::to_string(june1 + 2));
  ScanState state;
  // The callback fails the test if it is called, which proves the remembered start day is used
  // without asking the store.
  LoadScanDates(state, ini, true, kToday, [] {
    ADD_FAILURE() << "asked for the earliest follow-up";
    return 0;
  });
  EXPECT_EQ(state.ScanStart, june1 + 2);
}

TEST(ResultsTitleTest, ManualShowsTheRangeAndStartupShowsToday) {
  EXPECT_EQ(ManualResultsTitle(DayToSerial(6, 1, 2026), DayToSerial(7, 31, 2026)),
            "Scan Results for 2026-06-01 to 2026-07-31");
  // The start-up title takes its date from the clock, not from a scan range, so a fixed clock pins
  // it.
  FixedClock clock(LocalTime{2026, 6, 5, 9, 0, 0});
  EXPECT_EQ(StartupResultsTitle(clock), "Scan Results for Today, 2026-06-05");
}

}  // namespace
}  // namespace vt::test
