/*
 * Builds the text of an iCalendar file from calendar entries. Each property passes through
 * AddLine, which joins name and value and hands the line to the shared content-line folder, while
 * TEXT values go through the shared escaper first. WriteIcalendar writes the calendar properties,
 * then one all-day event per entry in the given order, and skips entries without a day.
 */
#include "calendar/ical_writer.h"

#include <cstdint>
#include <cstdio>

#include "core/content_line.h"
#include "core/day_serial.h"

namespace vt {

namespace {

// SerialToDay turns the day serial into year, month and day; the modulos keep the text to eight
// digits, so it fits in buf.
std::string DateValue(int day) {
  const CalendarDate d = SerialToDay(day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year % 10000, d.month % 100, d.day % 100);
  return buf;
}

// The name is not escaped, so parameters such as ";VALUE=DATE" pass through. The value must
// already be escaped by the caller where it is TEXT.
void AddLine(std::string& out, std::string_view name, std::string_view value) {
  std::string line(name);
  line += ':';
  line += value;
  out += FoldIcalLine(line);
}

}  // namespace

std::string EscapeIcalText(std::string_view text) { return EscapeContentText(text, true); }

// Readers that do not unfold first would misread an escape cut from its letter.
std::string FoldIcalLine(std::string_view line) { return FoldContentLine(line, true); }

// The UID depends only on recNum, so exporting the same client again gives the same UID and the
// same event.
std::string FollowUpUid(int recNum) {
  return "followup-" + std::to_string(recNum) + "@ventaro.kestrion.example";
}

std::string FollowUpSummary(const CalendarEntry& entry) { return "Follow up: " + entry.client; }

// Lines are joined with a bare '\n'; EscapeIcalText later writes each one as the "\n" escape. When
// every field is empty, the result is "" and WriteIcalendar leaves DESCRIPTION out.
std::string FollowUpDescription(const CalendarEntry& entry) {
  std::vector<std::string> lines;
  if (!entry.action.empty()) lines.push_back(entry.action);
  if (!entry.contact.empty()) lines.push_back("Contact: " + entry.contact);
  // The extension is only shown after a phone number; an extension without a phone is left out.
  if (!entry.phone.empty())
    lines.push_back("Phone: " + entry.phone + (entry.ext.empty() ? "" : " ext. " + entry.ext));
  if (!entry.mobile.empty()) lines.push_back("Mobile: " + entry.mobile);
  if (!entry.email.empty()) lines.push_back("E-mail: " + entry.email);
  std::string out;
  for (const std::string& l : lines) {
    if (!out.empty()) out += '\n';
    out += l;
  }
  return out;
}

std::string WriteIcalendar(const std::vector<CalendarEntry>& entries,
                           const CalendarHeader& header) {
  std::string out;
  AddLine(out, "BEGIN", "VCALENDAR");
  AddLine(out, "VERSION", "2.0");
  AddLine(out, "PRODID", EscapeIcalText(header.productId));
  AddLine(out, "CALSCALE", "GREGORIAN");
  AddLine(out, "METHOD", "PUBLISH");
  // An empty name writes no X-WR-CALNAME line.
  if (!header.name.empty()) AddLine(out, "X-WR-CALNAME", EscapeIcalText(header.name));
  for (const CalendarEntry& e : entries) {
    if (e.day <= 0) continue;  // an all-day event needs its day
    AddLine(out, "BEGIN", "VEVENT");
    AddLine(out, "UID", FollowUpUid(e.recNum));
    // Every event in one file carries the same stamp, taken from the header.
    AddLine(out, "DTSTAMP", header.stamp);
    AddLine(out, "DTSTART;VALUE=DATE", DateValue(e.day));
    // DTEND is the next day's serial, the exclusive end of a one-day all-day event.
    AddLine(out, "DTEND;VALUE=DATE", DateValue(e.day + 1));
    AddLine(out, "SUMMARY", EscapeIcalText(FollowUpSummary(e)));
    const std::string description = FollowUpDescription(e);
    if (!description.empty()) AddLine(out, "DESCRIPTION", EscapeIcalText(description));
    AddLine(out, "TRANSP", "TRANSPARENT");  // a reminder, not a busy day
    AddLine(out, "END", "VEVENT");
  }
  AddLine(out, "END", "VCALENDAR");
  return out;
}

}  // namespace vt
