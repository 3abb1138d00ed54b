#pragma once
// The follow-up scan: which flagged clients fall due in a range of days, the state the scan
// leaves for its results, the rows of the results list, and the roll forward of follow-up
// dates to today. Plain logic over the client store and the settings file; the forms "SF" and
// "SR" (followup_form.h) only collect dates, show rows and pass on button presses.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/activity_store.h"
#include "core/client_store.h"
#include "core/clock.h"
#include "core/form_names.h"
#include "core/messages.h"
#include "core/settings.h"

namespace vt {

// FormNames that start a scan (ScanCaller).
inline constexpr const char* kScanCallerManual = form_name::kScan;
inline constexpr const char* kScanCallerStartup = form_name::kMain;

// Settings file keys of the scan.
inline constexpr const char* kScanSection = "Scan";
inline constexpr const char* kLastStartDateKey = "LastStartDate";
inline constexpr const char* kLastEndDateKey = "LastEndDate";
inline constexpr const char* kLastDateKey = "LastDate";

// The days a date picker can show; a remembered day outside them is treated as not set.
int FirstPickerDay();
int LastPickerDay();

// Every client whose FollowFlag is exactly "1" and whose FollowDate lies from start to end,
// both days included, in the order the table returns them. A failing query finds nothing.
std::vector<int32_t> FindFollowUps(ClientStore& store, int start, int end, int today);

// Whether the start-up scan runs today: always unless scanOnce is on and today is not later
// than the day results were last shown.
bool StartupScanDue(bool scanOnce, int lastDate, int today);

// A DaySerial kept in the settings file as its decimal text; anything else reads as 0.
int ReadDaySetting(const std::string& iniPath, const char* key);
bool WriteDaySetting(const std::string& iniPath, const char* key, int day);

// One row of the results list.
struct ScanRow {
  int32_t value = 0;  // the hit: RecNum, negated when past due
  std::string client, contact, phone, date, action;
  bool operator==(const ScanRow&) const = default;
};

// Text of a follow-up date in the lists: year-month-day, "" for no date.
std::string FollowDayText(int day);

// The rows of the hits, in the order of hits. A client that cannot be read is left out.
// The past-due sign of each hit follows the client's follow-up as it now stands (after a roll
// forward or an edit, which may also switch it off), and hits is updated to match.
std::vector<ScanRow> ReadScanRows(ClientStore& store, std::vector<int32_t>& hits, int today);

// Titles of the results form.
std::string ManualResultsTitle(int start, int end);
std::string StartupResultsTitle(const Clock& clock);

// Sort state of the results list: the Date column ascending when the form opens.
struct ScanSort {
  static constexpr int kDateColumn = 3;
  int column = kDateColumn;
  bool descending = false;
  // A click on a header: the same column (or none) reverses the direction, another column
  // sorts ascending. False when the column is not one of the list's columnCount columns.
  bool HeaderClicked(int clicked, int columnCount);
};

// The outcome of rolling follow-up dates forward.
struct RollOutcome {
  int rolled = 0;     // RecNums at the front of the list whose date is now today
  bool ok = true;     // every one was rolled
  std::string error;  // the database's message when not
};

// Sets FollowDate to today for each RecNum in turn, inside one transaction so the disk is
// synced once. The first failure stops the roll; the rows before it stay rolled.
// With a history, each client rolled gets an entry with its old and new date in the same batch.
RollOutcome RollFollowDates(ClientStore& store, const std::vector<int>& recNums, int today,
                            ActivityStore* history = nullptr);

// Turns the first hit equal to -recNum into +recNum.
void MarkRolled(std::vector<int32_t>& hits, int recNum);

// What the scan leaves behind until the program ends.
struct ScanState {
  std::vector<int32_t> ScanHits;
  int ScanStart = 0;  // DaySerials of the manual scan's days; 0 until set
  int ScanEnd = 0;
  std::string ScanCaller;  // kScanCallerManual or kScanCallerStartup
  bool RollAllOnExit = false;
};

// The scan with its notice: fills state.ScanHits and returns their count. When nothing is
// found and announceNone is set, "No Followups Found" is shown over parent.
int ScanFollowUps(ScanState& state, ClientStore& store, Messages& messages, int today, int start,
                  int end, bool announceNone, const std::string& parent);

// The earliest day among the clients whose follow-up is on; 0 when there is none.
int EarliestFollowUp(ClientStore& store);
// How many clients with the follow-up on are past due on a day before `start`: those a scan
// from `start` leaves out although the list shows them as past due.
int PastDueBefore(ClientStore& store, int start, int today);
// What the scan form says of them: "" for none, else "2 older past-due clients lie before the
// start date."
std::string OlderPastDueText(int count);

// The days the scan form opens with: the remembered days when rememberDates is on; a first day
// that is still not set becomes the earliest follow-up on file (asked of `earliest` only then)
// when that lies before today, else today; a last day not set becomes today.
void LoadScanDates(ScanState& state, const std::string& iniPath, bool rememberDates, int today,
                   const std::function<int()>& earliest = nullptr);

}  // namespace vt
