/*
 * Gathers the follow-ups a calendar file should show and writes them as an iCalendar file. Both
 * sources, an open ClientStore or a database path read on its own connection, feed each client to
 * a FollowUpCollector. Its Add keeps what the filter wants and counts follow-ups that have no
 * date, and Finish sorts the entries or swaps them for the error. WriteCollected then turns the
 * result into "" or a message. ExportFollowUps serves a chosen filter and reports counts;
 * WriteFollowUpFile takes every follow-up and is the work the FeedWriter helper thread runs.
 */
#include "calendar/followup_feed.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "backup/file_ops.h"
#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/day_serial.h"
#include "core/text_util.h"

namespace vt {

namespace {

constexpr const char* kProductId = "-//Kestrion//Ventaro 3//EN";
constexpr const char* kCalendarName = "Ventaro Follow-ups";
constexpr const char* kFeedFileName = "followups.ics";

// Days compares against start and end, both inclusive; Clients looks the record number up in the
// set built from filter.recNums. The final return only covers a kind value outside the three
// cases.
bool Wanted(const FollowUpFilter& filter, const std::set<int>& clients, int recNum, int day) {
  switch (filter.kind) {
    case FollowUpFilter::Kind::All: return true;
    case FollowUpFilter::Kind::Clients: return clients.count(recNum) != 0;
    case FollowUpFilter::Kind::Days: return day >= filter.start && day <= filter.end;
  }
  return false;
}

}  // namespace

namespace {

// Keeps the clients of the filter, as a pass over the Clients table hands them over.
class FollowUpCollector {
 public:
  // The set is built once per collection, so each Add looks a client up in logarithmic time, and a
  // number listed twice counts once.
  explicit FollowUpCollector(const FollowUpFilter& filter)
      : filter_(filter), clients_(filter.recNums.begin(), filter.recNums.end()) {}

  void Add(int recNum, const ClientRecord& rec) {
    // Clients whose follow-up is off are dropped before the date is read.
    if (!rec.FollowUpOn()) return;
    const int day = FollowDay(rec[Field::FollowDate]);
    // A day of 0 or less means there is no usable date. Such a follow-up is counted as undated for
    // the All and Clients filters only: a date range cannot place a follow-up that has no date.
    if (day <= 0) {
      if (filter_.kind != FollowUpFilter::Kind::Days && Wanted(filter_, clients_, recNum, day))
        ++out_.undated;
      return;
    }
    if (!Wanted(filter_, clients_, recNum, day)) return;
    out_.entries.push_back(CalendarEntryOf(recNum, day, rec));
  }

  // The entries in calendar order, or the failure.
  CollectedFollowUps Finish(bool ok, const std::string& error) {
    // On failure, everything collected so far is thrown away, so the result has no entries, an
    // undated count of 0, ok false and the message.
    if (!ok) {
      out_ = CollectedFollowUps();
      out_.ok = false;
      out_.error = error;
      return std::move(out_);
    }
    // Entries are ordered by day, then by client name compared in lower-case ASCII, so "acme" and
    // "Acme" tie. stable_sort keeps ties in the order the pass handed them over.
    std::stable_sort(out_.entries.begin(), out_.entries.end(),
                     [](const CalendarEntry& a, const CalendarEntry& b) {
                       if (a.day != b.day) return a.day < b.day;
                       return ToLowerAscii(a.client) < ToLowerAscii(b.client);
                     });
    return std::move(out_);
  }

 private:
  // A reference: the filter must outlive the collector, which holds in both callers because the
  // collector is local to them.
  const FollowUpFilter& filter_;
  const std::set<int> clients_;
  CollectedFollowUps out_;
};

std::string WriteCollected(const CollectedFollowUps& found, const LocalTime& now,
                           const std::string& path) {
  // A read failure and a write failure give different messages; "" is returned only when the file
  // was written. WriteFileAtomically returns an errno-style code, and std::strerror turns that
  // code into the text of the message.
  if (!found.ok) return "The follow-ups could not be read: " + found.error;
  const int error =
      WriteFileAtomically(path, WriteIcalendar(found.entries, FollowUpCalendarHeader(now)));
  if (error != 0)
    return "The calendar file " + path + " could not be written: " + std::strerror(error) + ".";
  return "";
}

}  // namespace

CollectedFollowUps CollectFollowUps(ClientStore& store, const FollowUpFilter& filter) {
  FollowUpCollector collector(filter);
  // When the store is closed, ForEachClient is never called, and Finish gets the "not open" text
  // instead of the store's LastError.
  const bool ok = store.IsOpen() && store.ForEachClient([&](int recNum, const ClientRecord& rec) {
    collector.Add(recNum, rec);
  });
  return collector.Finish(ok,
                          store.IsOpen() ? store.LastError() : "The client database is not open.");
}

CollectedFollowUps CollectFollowUpsFromFile(const std::string& clientsPath,
                                            const FollowUpFilter& filter) {
  FollowUpCollector collector(filter);
  // ForEachClientInFile returns "" on success, so an empty error is the ok flag.
  const std::string error = ClientStore::ForEachClientInFile(
      clientsPath, [&](int recNum, const ClientRecord& rec) { collector.Add(recNum, rec); });
  return collector.Finish(error.empty(), error);
}

// UtcSeconds turns the local time into seconds and gmtime_r splits them back into UTC fields. When
// either step fails, the local fields are written unchanged with the "Z" suffix.
std::string UtcStamp(const LocalTime& local) {
  const auto t = static_cast<std::time_t>(UtcSeconds(local));
  LocalTime utc = local;  // a time the zone cannot convert is written as it is
  if (std::tm tm{}; t != static_cast<std::time_t>(-1) && gmtime_r(&t, &tm) != nullptr)
    utc = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  char buf[32];
  // The modulos keep each field within its digit count, so the 16 characters and the terminator
  // fit in buf.
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", utc.year % 10000, utc.month % 100,
                utc.day % 100, utc.hour % 100, utc.minute % 100, utc.second % 100);
  return buf;
}

CalendarEntry CalendarEntryOf(int recNum, int day, const ClientRecord& rec) {
  CalendarEntry e;
  e.recNum = recNum;
  e.day = day;
  e.client = rec[Field::Client];
  e.contact = rec[Field::Contact];
  e.phone = rec[Field::Phone];
  e.ext = rec[Field::Ext];
  e.mobile = rec[Field::Mobile];
  e.email = rec[Field::Email];
  e.action = rec[Field::Action];
  return e;
}

CalendarHeader FollowUpCalendarHeader(const LocalTime& now) {
  return {kProductId, kCalendarName, UtcStamp(now)};
}

// Trailing slashes are removed first, so FolderOf gives the folder that holds the data folder. A
// data folder of "/x/data/" becomes "/x/data", whose folder is "/x". The size check keeps a lone
// "/" as it is.
std::string DefaultFeedPath(const Paths& paths) {
  std::string data = paths.DataFolder;
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  return FolderOf(data) + kFeedFileName;
}

std::string ExportFollowUps(ClientStore& store, const FollowUpFilter& filter, const LocalTime& now,
                            const std::string& path, int* events, int* undated) {
  const CollectedFollowUps found = CollectFollowUps(store, filter);
  // Both counts are set even when the write then fails; after a failed read they are 0.
  if (events) *events = static_cast<int>(found.entries.size());
  if (undated) *undated = found.undated;
  return WriteCollected(found, now, path);
}

std::string WriteFollowUpFile(const std::string& clientsPath, const LocalTime& now,
                              const std::string& path) {
  // A default FollowUpFilter has Kind::All, so the file holds every dated follow-up.
  return WriteCollected(CollectFollowUpsFromFile(clientsPath, FollowUpFilter{}), now, path);
}

}  // namespace vt
