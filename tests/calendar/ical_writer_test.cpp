// The iCalendar writer: escaping, folding at 75 octets without cutting UTF-8 sequences, stable
// UIDs, and a table of clients written and read back by a second reader (Python's icalendar).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/ical_writer.h"
#include "core/day_serial.h"
#include "core/process_launcher.h"
#include "core/text_util.h"
#include "support/temp_folder.h"

namespace vt::test {
namespace {

// Every test below passes this header, and its third field comes back as each event's DTSTAMP, so
// the expected calendar text can be compared byte for byte.
const CalendarHeader kHeader{"-//Kestrion//Ventaro 3//EN", "Ventaro Follow-ups",
                             "20260615T083000Z"};

// The physical lines of a calendar text (CRLF separated; the text ends with CRLF).
std::vector<std::string> PhysicalLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    // Text that does not end in CRLF is reported here, and the break keeps the npos from find from
    // being used as a length.
    EXPECT_NE(end, std::string::npos) << "text does not end with CRLF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(pos, end - pos));
    // Stepping two past the found CRLF skips both bytes; for "A\r\nB\r\n" the lines are "A" and
    // "B", and pos lands exactly on size(), so no empty last line is produced.
    pos = end + 2;
  }
  return lines;
}

// Content lines after unfolding.
std::vector<std::string> Unfolded(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : PhysicalLines(text)) {
    // A physical line that starts with a space continues the previous one; only that one space is
    // dropped. For example, "ab\r\n cd\r\n" unfolds to "abcd". The first line is never treated as
    // a continuation, because there is nothing to append it to.
    if (!line.empty() && line[0] == ' ' && !out.empty()) {
      out.back() += line.substr(1);
    } else {
      out.push_back(line);
    }
  }
  return out;
}

// Continuation bytes have 10 as their top two bits: 0xA9 & 0xC0 gives 0x80, so it continues a
// sequence, while 'a' (0x61) gives 0x40.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Length of the UTF-8 sequence a lead byte starts.
std::size_t SequenceLength(unsigned char lead) {
  // The length is judged only by thresholds: 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4. ASCII
  // bytes and stray continuation bytes give 1.
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Every rule of folding a physical text must keep.
void ExpectWellFolded(const std::string& text) {
  for (const std::string& line : PhysicalLines(text)) {
    // std::string::size counts octets, so this is the 75-octet limit in bytes, not in characters.
    EXPECT_LE(line.size(), 75u) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    // No line starts or ends inside a UTF-8 sequence.
    const std::size_t first = !line.empty() && line[0] == ' ' ? 1 : 0;
    if (line.size() > first) {
      EXPECT_FALSE(IsContinuation(line[first])) << line;
    }
    // The scan walks back over trailing continuation bytes to the lead byte. The octets from the
    // lead byte to the end must then be exactly as many as that lead byte announces. A line ending
    // in C3 A9 passes with length 2; a line ending in a bare C3 fails, because 1 is not 2.
    std::size_t lead = line.size();
    while (lead > first && IsContinuation(line[lead - 1])) --lead;
    if (lead > first) {
      // After the loop, lead points one past the lead byte, so it is stepped back to index it.
      --lead;
      EXPECT_EQ(line.size() - lead, SequenceLength(static_cast<unsigned char>(line[lead]))) << line;
    }
  }
}

TEST(IcalText, EscapesTheCharactersTextValuesReserve) {
  // CR, LF and CRLF each become a single \n. The bell control character is dropped and the tab is
  // kept. Each invalid byte becomes the same three-byte replacement sequence, which is why the
  // three-byte surrogate form yields three of them.
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"Smith, Jones", "Smith\\, Jones"},
      {"a;b", "a\\;b"},
      {"C:\\Data\\x", "C:\\\\Data\\\\x"},
      {"one\ntwo", "one\\ntwo"},
      {"one\r\ntwo", "one\\ntwo"},
      {"one\rtwo", "one\\ntwo"},
      {"one\n\ntwo", "one\\n\\ntwo"},
      {"tab\there", "tab\there"},
      {std::string("bell\x07!"), "bell!"},
      {"Größe: 5 €", "Größe: 5 €"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {"cut \xC3", "cut \xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is not UTF-8
      {"quote \" and colon :", "quote \" and colon :"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeIcalText(c.in), c.out) << c.in;
}

TEST(IcalFold, FoldsAt75OctetsAndNeverInsideAUtf8Sequence) {
  const std::string ascii80(80, 'a');
  // Eighty octets split into 75 plus a continuation line of the fold space and 5 octets.
  EXPECT_EQ(FoldIcalLine(ascii80), std::string(75, 'a') + "\r\n " + std::string(5, 'a') + "\r\n");
  // A line of exactly 75 octets is not folded.
  EXPECT_EQ(FoldIcalLine(std::string(75, 'b')), std::string(75, 'b') + "\r\n");
  // An empty content line is still terminated by CRLF.
  EXPECT_EQ(FoldIcalLine(""), "\r\n");
  // An escape stays whole: octet 75 would fall between the backslash and its letter.
  EXPECT_EQ(FoldIcalLine(std::string(74, 'c') + "\\n" + "d"),
            std::string(74, 'c') + "\r\n \\nd\r\n");
  // An escaped backslash before it is no escape of its own.
  EXPECT_EQ(FoldIcalLine(std::string(73, 'c') + "\\\\" + "nd"),
            std::string(73, 'c') + "\\\\\r\n nd\r\n");

  // Multi-byte characters placed so that octet 75 falls on every byte of a sequence.
  const std::vector<std::string> characters = {"é", "€", "😀"};
  for (const std::string& ch : characters) {
    for (int pad = 70; pad <= 76; ++pad) {
      // The "DESCRIPTION:" prefix is 12 octets, so the ASCII part comes to exactly pad octets.
      // With "€", pad 72 puts octet 75 on its last byte, pad 73 on its middle byte and pad 74 on
      // its lead byte.
      std::string line = "DESCRIPTION:" + std::string(static_cast<std::size_t>(pad - 12), 'x');
      for (int k = 0; k < 60; ++k) line += ch;
      const std::string folded = FoldIcalLine(line);
      ExpectWellFolded(folded);
      const std::vector<std::string> back = Unfolded(folded);
      // Unfolding must give back one content line, identical to the input, so no byte was lost or
      // moved by the fold.
      ASSERT_EQ(back.size(), 1u);
      EXPECT_EQ(back[0], line) << "pad " << pad << " " << ch;
    }
  }
}

TEST(IcalUid, OneClientKeepsItsUidWhateverItsFollowUpSays) {
  CalendarEntry a{7, DayToSerial(6, 15, 2026), "Acme", "", "", "", "", "", "Call"};
  CalendarEntry b = a;
  b.client = "Acme Renamed";
  b.day += 3;
  b.action = "Visit";
  const std::string first = WriteIcalendar({a}, kHeader);
  const std::string second = WriteIcalendar({b}, kHeader);
  // Both entries have record number 7. The client name, the day and the action all differ between
  // them, yet the UID must not change.
  const std::string uid = "UID:" + FollowUpUid(7);
  // Matching the UID followed by CRLF shows that the UID line ends exactly there, not just that it
  // starts with the expected text.
  EXPECT_NE(first.find(uid + "\r\n"), std::string::npos);
  EXPECT_NE(second.find(uid + "\r\n"), std::string::npos);
  EXPECT_NE(FollowUpUid(7), FollowUpUid(8));
  // 1 and 11 differ only by an added digit; their UIDs must still be distinct.
  EXPECT_NE(FollowUpUid(1), FollowUpUid(11));
}

TEST(IcalWriter, WritesOneAllDayEventPerFollowUp) {
  const CalendarEntry e{
      42,         DayToSerial(12, 31, 2026), "Smith, Jones; Co",   "Ann Lee", "555-0100", "12",
      "555-0199", "ann@example.com",         "Send the price list"};
  // DTEND is the day after DTSTART (31 December 2026 to 1 January 2027). The summary escapes its
  // comma and semicolon. The description fills 74 octets up to "ext. 12", so octet 75 would be the
  // backslash of the next \n; the whole escape moves to the continuation line.
  const std::string expected =
      "BEGIN:VCALENDAR\r\n"
      "VERSION:2.0\r\n"
      "PRODID:-//Kestrion//Ventaro 3//EN\r\n"
      "CALSCALE:GREGORIAN\r\n"
      "METHOD:PUBLISH\r\n"
      "X-WR-CALNAME:Ventaro Follow-ups\r\n"
      "BEGIN:VEVENT\r\n"
      "UID:followup-42@ventaro.kestrion.example\r\n"
      "DTSTAMP:20260615T083000Z\r\n"
      "DTSTART;VALUE=DATE:20261231\r\n"
      "DTEND;VALUE=DATE:20270101\r\n"
      "SUMMARY:Follow up: Smith\\, Jones\\; Co\r\n"
      "DESCRIPTION:Send the price list\\nContact: Ann Lee\\nPhone: 555-0100 ext. 12\r\n"
      " \\nMobile: 555-0199\\nE-mail: ann@example.com\r\n"
      "TRANSP:TRANSPARENT\r\n"
      "END:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  EXPECT_EQ(WriteIcalendar({e}, kHeader), expected);
}

TEST(IcalWriter, LeavesOutEmptyDescriptionsAndUndatedEntries) {
  // An empty action and empty contact fields leave nothing to describe, so no DESCRIPTION line is
  // written.
  const CalendarEntry bare{1, DayToSerial(2, 28, 2027), "Bare", "", "", "", "", "", ""};
  // A day of 0 keeps the entry out of the calendar entirely.
  const CalendarEntry undated{2, 0, "Undated", "", "", "", "", "", "Call"};
  const std::string text = WriteIcalendar({bare, undated}, kHeader);
  EXPECT_EQ(text.find("DESCRIPTION"), std::string::npos);
  EXPECT_EQ(text.find("Undated"), std::string::npos);
  // 2027 is not a leap year, so the event ending the day after 28 February ends on 1 March.
  EXPECT_NE(text.find("DTEND;VALUE=DATE:20270301\r\n"), std::string::npos);
  // Even with no entries, the calendar envelope is still written.
  const std::string empty = WriteIcalendar({}, kHeader);
  EXPECT_EQ(empty.find("BEGIN:VEVENT"), std::string::npos);
  EXPECT_NE(empty.find("END:VCALENDAR\r\n"), std::string::npos);
}

// ---- a second reader

struct TableCase {
  CalendarEntry entry;
  std::string summary;      // as the reader gives it back
  std::string description;  // "" when the event has none
};

// Row 2 feeds CRLF and lone LF into the action, and the reader gives back plain LFs. Row 4 sits on
// a leap day, so its end is 1 March 2028. Row 5's invalid byte comes back replaced, while its tab,
// comma and semicolon are read back as typed.
std::vector<TableCase> ClientTable() {
  const int june15 = DayToSerial(6, 15, 2026);
  // The action mixes two-, three- and four-byte characters and is long enough to fold several
  // times, so folds fall across UTF-8 sequences.
  const std::string longAction =
      "Prüfen: Größenänderung für Büro Ökologie — Angebot über 12 000 € bestätigen; "
      "danach Rückruf 😀 und Übergabe an Ärztin Šárka Dvořáková, Kraków";
  return {
      {{1, june15, "Acme Corp", "Ann", "555-0100", "", "", "ann@acme.example", "Call back"},
       "Follow up: Acme Corp",
       "Call back\nContact: Ann\nPhone: 555-0100\nE-mail: ann@acme.example"},
      {{2, june15 + 1, "Smith, Jones; Partners \\ Co", "", "", "", "", "",
        "Line one\nLine two\r\nLine three"},
       "Follow up: Smith, Jones; Partners \\ Co",
       "Line one\nLine two\nLine three"},
      {{3, june15 - 40, "Ünïcödé GmbH", "José Müller", "+49 30 1234", "7", "", "", longAction},
       "Follow up: Ünïcödé GmbH",
       longAction + "\nContact: José Müller\nPhone: +49 30 1234 ext. 7"},
      {{4, DayToSerial(2, 29, 2028), "Leap Day Ltd", "", "", "", "", "", ""},
       "Follow up: Leap Day Ltd",
       ""},
      {{5, june15, "Broken \xFF Bytes", "", "", "", "", "", "tab\there, semicolon;"},
       "Follow up: Broken \xEF\xBF\xBD Bytes",
       "tab\there, semicolon;"},
  };
}

std::string IsoDay(int serial) {
  const CalendarDate d = SerialToDay(serial);
  char buf[16];
  // The reader writes dates as YYYY-MM-DD, so the expected serials are rendered the same way.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

TEST(IcalWriter, ATableOfClientsReadsBackThroughASecondReader) {
  const std::vector<TableCase> table = ClientTable();
  std::vector<CalendarEntry> entries;
  for (const TableCase& c : table) entries.push_back(c.entry);
  const std::string text = WriteIcalendar(entries, kHeader);
  ExpectWellFolded(text);

  TempFolder folder;
  const std::string ics = folder.File("table.ics");
  const std::string out = folder.File("table.out");
  std::ofstream(ics, std::ios::binary) << text;
  ProcessLauncher launcher;
  const LaunchResult run = launcher.Launch(
      {"/usr/bin/python3", std::string(VT_TEST_DATA_DIR) + "/../calendar/read_ics.py", ics, out},
      60000);
  // The test is skipped rather than failed when python3 cannot be started.
  if (!run.started) GTEST_SKIP() << "python3 is not installed: " << run.error;
  // Per the skip message, exit code 3 means the icalendar module is missing; any other non-zero
  // exit fails below, with the calendar text shown.
  if (run.finished && run.exitCode == 3)
    GTEST_SKIP() << "python3-icalendar is not installed (scripts/deps.sh installs it)";
  ASSERT_TRUE(run.finished && run.exitCode == 0) << "the reader refused the file:\n" << text;

  std::ifstream in(out, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  // The reader separates records with 0x1E and the fields within a record with 0x1F.
  const std::vector<std::string> records = Split(buffer.str(), '\x1e');
  // Because the output ends with a separator, the split leaves one empty record after the last
  // real one.
  ASSERT_EQ(records.size(), table.size() + 1);  // the text ends with a separator
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::vector<std::string> f = Split(records[i], '\x1f');
    ASSERT_EQ(f.size(), 5u) << records[i];
    const TableCase& c = table[i];
    EXPECT_EQ(f[0], FollowUpUid(c.entry.recNum));
    EXPECT_EQ(f[1], IsoDay(c.entry.day));
    // The reader's end date must be the day after the start, matching the exclusive all-day DTEND.
    EXPECT_EQ(f[2], IsoDay(c.entry.day + 1));
    EXPECT_EQ(f[3], c.summary);
    EXPECT_EQ(f[4], c.description);
  }
}

}  // namespace
}  // namespace vt::test
