#pragma once
// The follow-ups a calendar file holds, read from the client store, and the file itself:
// built by the iCalendar writer and written atomically (a temporary file beside it, flushed and
// renamed over it), so a calendar program reading it never sees half a file.
#include <string>
#include <vector>

#include "calendar/ical_writer.h"
#include "core/client_store.h"
#include "core/clock.h"
#include "core/paths.h"

namespace vt {

// Which follow-ups go into the file.
struct FollowUpFilter {
  enum class Kind { All, Clients, Days };
  Kind kind = Kind::All;
  std::vector<int> recNums;  // Kind::Clients: only these clients
  int start = 0, end = 0;    // Kind::Days: follow-up dates from start to end, both included
};

struct CollectedFollowUps {
  std::vector<CalendarEntry> entries;  // by date, then by client name
  int undated = 0;                     // follow-up on but no date: no event can show them
  bool ok = true;                      // false when the store could not be read
  std::string error;
};

// Every client of the filter whose follow-up is on (FollowFlag exactly "1", as the scan reads
// it) with a follow-up date.
CollectedFollowUps CollectFollowUps(ClientStore& store, const FollowUpFilter& filter);
// The same, read from the client database at clientsPath through a read-only connection of its
// own (ClientStore::ForEachClientInFile): callable from a helper thread.
CollectedFollowUps CollectFollowUpsFromFile(const std::string& clientsPath,
                                            const FollowUpFilter& filter);

// The calendar entry of client recNum's follow-up on day.
CalendarEntry CalendarEntryOf(int recNum, int day, const ClientRecord& rec);

// The header of the program's calendars; stamp is the DTSTAMP for the local time now.
CalendarHeader FollowUpCalendarHeader(const LocalTime& now);
// A local time as UTC in the form DTSTAMP takes (YYYYMMDDTHHMMSSZ).
std::string UtcStamp(const LocalTime& local);

// The calendar file kept up to date when none is chosen: "followups.ics" in the folder that
// holds the data folder (the XDG data folder of the installed layout, the program's folder in
// the portable one).
std::string DefaultFeedPath(const Paths& paths);

// The whole file for a filter, written to path. Returns "" when done, else the message that
// says what failed; events is set to the number of events written.
std::string ExportFollowUps(ClientStore& store, const FollowUpFilter& filter, const LocalTime& now,
                            const std::string& path, int* events = nullptr, int* undated = nullptr);
// The calendar file of every follow-up of the client database at clientsPath, written to path;
// "" or the message of the failure. Touches neither the store nor any form: it runs on the
// helper thread of FeedWriter.
std::string WriteFollowUpFile(const std::string& clientsPath, const LocalTime& now,
                              const std::string& path);

}  // namespace vt
