#include "calendar/ical_writer.h"

#include <cstdint>
#include <cstdio>

#include "core/day_serial.h"
#include "core/text_util.h"

namespace vt {

namespace {

constexpr std::size_t kMaxOctets = 75;
constexpr const char* kCrlf = "\r\n";
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::string DateValue(int day) {
  const CalendarDate d = SerialToDay(day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year % 10000, d.month % 100, d.day % 100);
  return buf;
}

void AddLine(std::string& out, std::string_view name, std::string_view value) {
  std::string line(name);
  line += ':';
  line += value;
  out += FoldIcalLine(line);
}

}  // namespace

std::string EscapeIcalText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      out += "\\n";
      // CRLF is one line break.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (c == '\\' || c == ';' || c == ',') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      ++i;  // control characters are not allowed in a TEXT value
      continue;
    }
    const std::size_t n = DecodeUtf8(text, i).length;
    if (n == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string FoldIcalLine(std::string_view line) {
  std::string out;
  out.reserve(line.size() + line.size() / 70 * 3 + 2);
  std::size_t pos = 0;
  std::size_t room = kMaxOctets;  // the first line has 75 octets, each continuation 74 + blank
  while (line.size() - pos > room) {
    std::size_t cut = pos + room;
    // Back up to the start of the UTF-8 sequence the cut would fall into.
    while (cut > pos && IsContinuation(static_cast<unsigned char>(line[cut]))) --cut;
    if (cut == pos) cut = pos + room;  // not UTF-8 at all: nothing better to do
    // Nor between the backslash of an escape and its letter, which readers that do not unfold
    // first would misread.
    std::size_t slashes = 0;
    while (cut - slashes > pos && line[cut - slashes - 1] == '\\') ++slashes;
    if (slashes % 2 == 1 && cut - 1 > pos) --cut;
    out.append(line.substr(pos, cut - pos));
    out += kCrlf;
    out += ' ';
    pos = cut;
    room = kMaxOctets - 1;
  }
  out.append(line.substr(pos));
  out += kCrlf;
  return out;
}

std::string FollowUpUid(int recNum) {
  return "followup-" + std::to_string(recNum) + "@ventaro.kestrion.example";
}

std::string FollowUpSummary(const CalendarEntry& entry) { return "Follow up: " + entry.client; }

std::string FollowUpDescription(const CalendarEntry& entry) {
  std::vector<std::string> lines;
  if (!entry.action.empty()) lines.push_back(entry.action);
  if (!entry.contact.empty()) lines.push_back("Contact: " + entry.contact);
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
  if (!header.name.empty()) AddLine(out, "X-WR-CALNAME", EscapeIcalText(header.name));
  for (const CalendarEntry& e : entries) {
    if (e.day <= 0) continue;  // an all-day event needs its day
    AddLine(out, "BEGIN", "VEVENT");
    AddLine(out, "UID", FollowUpUid(e.recNum));
    AddLine(out, "DTSTAMP", header.stamp);
    AddLine(out, "DTSTART;VALUE=DATE", DateValue(e.day));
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
