#pragma once
// The iCalendar writer (RFC 5545) of the follow-up calendar: one all-day VEVENT per client
// whose follow-up is on. Plain text in, the bytes of a .ics file out: UTF-8, CRLF line ends,
// TEXT values escaped, content lines folded at 75 octets, never inside a UTF-8 sequence.
//
// All-day events rather than VTODOs: every common calendar (desktop and web) imports and
// subscribes to VEVENTs, while several web and phone calendars drop VTODOs without a word.
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// One follow-up as the calendar shows it.
struct CalendarEntry {
  int recNum = 0;  // makes the UID: the same client gives the same UID in every export
  int day = 0;     // DaySerial of the follow-up date (not 0)
  std::string client, contact, phone, ext, mobile, email, action;
};

struct CalendarHeader {
  std::string productId;  // PRODID, e.g. "-//Kestrion//Ventaro 3.0.038//EN"
  std::string name;       // X-WR-CALNAME, the name a subscribing calendar shows; "" for none
  std::string stamp;      // DTSTAMP of every event: UTC as YYYYMMDDTHHMMSSZ
};

// The text of a TEXT value: backslash, semicolon and comma escaped, every line break (CRLF, CR
// or LF) written as "\n", other control characters dropped and bytes that are not UTF-8
// replaced by U+FFFD.
std::string EscapeIcalText(std::string_view text);

// One content line, folded: no physical line longer than 75 octets (CRLF not counted), each
// continuation starting with one blank, and neither a UTF-8 sequence nor a backslash escape
// cut in two. Ends with CRLF.
std::string FoldIcalLine(std::string_view line);

// The UID of a client's follow-up: stable for as long as the client exists.
std::string FollowUpUid(int recNum);

// "Follow up: " + client name.
std::string FollowUpSummary(const CalendarEntry& entry);
// The action, then contact, phone (with extension), mobile and e-mail, one per line; lines
// without a value are left out.
std::string FollowUpDescription(const CalendarEntry& entry);

// The whole calendar, in the order of entries.
std::string WriteIcalendar(const std::vector<CalendarEntry>& entries, const CalendarHeader& header);

}  // namespace vt
