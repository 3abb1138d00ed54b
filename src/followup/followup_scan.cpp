#include "followup/followup_scan.h"

#include <cstdlib>

#include "core/day_serial.h"
#include "core/ini_file.h"
#include "core/text_util.h"

namespace vt {

namespace {

constexpr const char* kNoneTitle = "No Followups Found";
constexpr const char* kNoneMessage = "No followups have been found for the specified period.{f10}";
constexpr const char* kOkButton = "&OK{G,f7}";

constexpr const char* kManualTitle = "Scan Results for ";
constexpr const char* kStartupTitle = "Scan Results for Today, ";

}  // namespace

int FirstPickerDay() { return DayToSerial(1, 1, 1601); }
int LastPickerDay() { return DayToSerial(12, 31, 9999); }

std::vector<int32_t> FindFollowUps(ClientStore& store, int start, int end, int today) {
  std::vector<int32_t> hits;
  const bool ok = store.ForEachClient([&](int recNum, const ClientRecord& rec) {
    if (!rec.FollowUpOn()) return;
    const int day = FollowDay(rec[Field::FollowDate]);
    if (day < start || day > end) return;
    hits.push_back(ListRowValue(recNum, rec[Field::FollowFlag], day, today));
  });
  if (!ok) hits.clear();  // a query that fails part-way finds nothing, as one failing at once
  return hits;
}

bool StartupScanDue(bool scanOnce, int lastDate, int today) {
  return !scanOnce || today > lastDate;
}

int ReadDaySetting(const std::string& iniPath, const char* key) {
  return RoundedNumber(IniGet(iniPath, kScanSection, key, "0"));
}

bool WriteDaySetting(const std::string& iniPath, const char* key, int day) {
  return IniPut(iniPath, kScanSection, key, std::to_string(day));
}

std::string FollowDayText(int day) {
  return day >= 1 ? FormatDay(static_cast<int>(day)) : std::string();
}

std::vector<ScanRow> ReadScanRows(ClientStore& store, std::vector<int32_t>& hits, int today) {
  std::vector<ScanRow> rows;
  if (!store.IsOpen()) return rows;
  rows.reserve(hits.size());
  ClientRecord rec;
  for (int32_t& hit : hits) {
    const int recNum = RecNumOf(hit);
    if (!store.ReadClient(recNum, rec).ok()) continue;
    const int day = FollowDay(rec[Field::FollowDate]);
    // A hit whose follow-up has since been switched off stays listed but is not past due.
    hit = ListRowValue(recNum, rec[Field::FollowFlag], day, today);
    ScanRow row;
    row.value = hit;
    row.client = rec[Field::Client];
    row.contact = rec[Field::Contact];
    row.phone = rec[Field::Phone];
    row.date = FollowDayText(day);
    row.action = rec[Field::Action];
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string ManualResultsTitle(int start, int end) {
  return kManualTitle + FormatDay(start) + " to " + FormatDay(end);
}

std::string StartupResultsTitle(const Clock& clock) {
  return kStartupTitle + ReorderDayText(SystemDateText(clock));
}

bool ScanSort::HeaderClicked(int clicked, int columnCount) {
  if (clicked == column || clicked < 0) {
    descending = !descending;
    return true;
  }
  if (clicked >= columnCount) return false;
  column = clicked;
  descending = false;
  return true;
}

RollOutcome RollFollowDates(ClientStore& store, const std::vector<int>& recNums, int today,
                            ActivityStore* history) {
  RollOutcome out;
  if (recNums.empty()) return out;
  const bool batch = store.BeginBatch() == SQLITE_OK;
  ClientRecord before;
  for (int recNum : recNums) {
    const bool known = history != nullptr && store.ReadClient(recNum, before).ok();
    if (store.SetFollowDate(recNum, today) != SQLITE_OK) {
      out.ok = false;
      out.error = store.LastError();
      break;
    }
    if (known &&
        !history
             ->Add(recNum, ActivityKind::FollowUp,
                   RolledForwardText(FollowDay(before[Field::FollowDate]), today))
             .ok() &&
        batch && !store.InBatch()) {
      // The failure ended the transaction (a full disk): the commit below says so.
      out.ok = false;
      out.error = store.LastError();
      break;
    }
    ++out.rolled;
  }
  if (batch && store.CommitBatch() != SQLITE_OK) {
    // Nothing of the transaction reached the file (the store has rolled it back): say so
    // instead of showing rolled dates. The error that started it is the one to report; a
    // failed update may itself have ended the transaction, and the commit then only says
    // that there was none.
    out.ok = false;
    if (out.error.empty()) out.error = store.LastError();
    out.rolled = 0;
  }
  return out;
}

void MarkRolled(std::vector<int32_t>& hits, int recNum) {
  for (int32_t& hit : hits) {
    if (hit == -recNum) {
      hit = recNum;
      return;
    }
  }
}

int ScanFollowUps(ScanState& state, ClientStore& store, Messages& messages, int today, int start,
                  int end, bool announceNone, const std::string& parent) {
  state.ScanHits = FindFollowUps(store, start, end, today);
  if (!state.ScanHits.empty()) return static_cast<int>(state.ScanHits.size());
  if (announceNone) {
    MarkupArgs box;
    box.parent = parent;
    box.title = kNoneTitle;
    box.message = kNoneMessage;
    box.buttons = kOkButton;
    box.preset = 1;
    box.style = "C";
    messages.MarkupMsgBox(box);
  }
  return 0;
}

int EarliestFollowUp(ClientStore& store) {
  int earliest = 0;
  // FollowDay reads every stored form of a date, so the minimum is taken here, not in SQL.
  static_cast<void>(
      store.ForEachFollowDate(std::string(kFollowUpOn), [&](const std::string& stored) {
        const int day = FollowDay(stored);
        if (day >= FirstPickerDay() && day <= LastPickerDay() && (earliest == 0 || day < earliest))
          earliest = day;
      }));
  return earliest;
}

int PastDueBefore(ClientStore& store, int start, int today) {
  int count = 0;
  static_cast<void>(
      store.ForEachFollowDate(std::string(kFollowUpOn), [&](const std::string& stored) {
        const int day = FollowDay(stored);
        if (day >= FirstPickerDay() && day < start && IsPastDue(day, today)) ++count;
      }));
  return count;
}

std::string OlderPastDueText(int count) {
  if (count <= 0) return "";
  return count == 1 ? "1 older past-due client lies before the start date."
                    : std::to_string(count) + " older past-due clients lie before the start date.";
}

void LoadScanDates(ScanState& state, const std::string& iniPath, bool rememberDates, int today,
                   const std::function<int()>& earliest) {
  if (rememberDates) {
    state.ScanStart = ReadDaySetting(iniPath, kLastStartDateKey);
    state.ScanEnd = ReadDaySetting(iniPath, kLastEndDateKey);
  }
  // A day the date pickers cannot show (a damaged file) counts as not set.
  auto unset = [](int day) { return day < FirstPickerDay() || day > LastPickerDay(); };
  if (unset(state.ScanStart)) {
    // Nothing to go by: the scan reaches back to the earliest follow-up on file, so that it
    // finds the past-due ones; today when there is none before today.
    const int first = earliest ? earliest() : 0;
    state.ScanStart = first >= 1 && first < today ? first : today;
  }
  if (unset(state.ScanEnd)) state.ScanEnd = today;
}

}  // namespace vt
