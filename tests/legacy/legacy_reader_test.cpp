/*
 * Tests the reader for the old program's client file and its helpers: day numbers to serial days,
 * notes file names, decoding of the old text bytes, the fixed record layout, counting client
 * records, failure on unreadable paths and finding the file under a home folder. Fixture helpers
 * build the byte image of records, WriteFile puts it in a temporary folder, and a fresh
 * LegacyReader reads it back. Each test then checks the reader's count, list, trailing bytes,
 * error text and remembered path together, because a read sets all of them at once.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "core/day_serial.h"
#include "legacy/legacy_reader.h"
#include "legacy_fixture.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace vt {
namespace {

using legacy_test::ClientsFile;
using legacy_test::EncodeRecord;
using legacy_test::HeaderRecord;
using legacy_test::LegacyRow;
using legacy_test::Named;
using legacy_test::WriteFile;
using test::TempFolder;

// ---- day numbers -----------------------------------------------------------------------------

TEST(LegacyDayToSerial, KnownDaysAndNoDate) {
  // One conversion: n is the old day number and expected is the serial day the reader must give.
  struct Case {
    int32_t n;
    int expected;
  };
  // Inside the window the serial is n plus 1721060, for example 730485 + 1721060 = 2451545. Zero
  // and negative days give 0, as do days after 3652424 (3652424 + 1721060 = 5373484).
  const Case cases[] = {
      {730485, 2451545},                    // 2000-01-01
      {716241, DayToSerial(1, 1, 1961)},    // first day of the window
      {752764, DayToSerial(12, 30, 2060)},  // last day of the window
      {730544, DayToSerial(2, 29, 2000)},   // leap day of a century leap year
      {730545, DayToSerial(3, 1, 2000)},
      {730484, DayToSerial(12, 31, 1999)},  // day before a year start
      {0, 0},
      {-5, 0},
      {INT_MIN, 0},
      // Outside the window the old steps give no meaningful date: the day keeps its offset.
      {716240, 716240 + 1721060},
      {752765, 752765 + 1721060},
      {1, 1721061},
      {3652424, 5373484},  // 9999-12-31
      // Past the year 9999 a day number names no date of the program's range.
      {3652425, 0},
      {INT_MAX, 0},
  };
  // One reader serves every case, so each result must not depend on the conversions made before
  // it.
  LegacyReader reader;
  for (const auto& c : cases) {
    EXPECT_EQ(reader.LegacyDayToSerial(c.n), c.expected) << "N = " << c.n;
  }
}

TEST(LegacyDayToSerial, WholeWindowIsJulianDayMinusOffset) {
  LegacyReader reader;
  int mismatches = 0;
  for (int32_t n = kLegacyWindowFirst; n <= kLegacyWindowLast; ++n) {
    const int got = reader.LegacyDayToSerial(n);
    // Every mismatch is counted, but only the first five are reported, so a wholesale break does
    // not flood the output; FormatDay shows which date came out instead.
    if (got != n + 1721060 && ++mismatches <= 5) {
      ADD_FAILURE() << "N = " << n << " gave " << got << " (" << FormatDay(got) << ")";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// ---- names and texts -------------------------------------------------------------------------

TEST(NotesFileName, AtLeastFourDigits) {
  // The number is padded to four digits after any minus sign, so -7 gives "C-0007.dat". Longer
  // numbers, up to INT_MIN, are written in full.
  const std::pair<int32_t, const char*> cases[] = {
      {7, "C0007.dat"},
      {123, "C0123.dat"},
      {12345, "C12345.dat"},
      {0, "C0000.dat"},
      {42, "C0042.dat"},
      {-7, "C-0007.dat"},
      {INT_MAX, "C2147483647.dat"},
      {INT_MIN, "C-2147483648.dat"},
  };
  for (const auto& [no, name] : cases) EXPECT_EQ(NotesFileName(no), name) << no;
}

TEST(LegacyText, TrimDecodeAndControlBytes) {
  using namespace std::string_literals;
  // Leading and trailing blanks and NULs are trimmed, and high bytes decode as in code page 1252,
  // so 0x80 becomes the euro sign. Inner CR, LF and tab each become one blank.
  const std::pair<std::string, std::string> cases[] = {
      {"  Smith  \0\0\0\0"s, "Smith"},
      {std::string(50, ' '), ""},
      {std::string(50, '\0'), ""},
      {"\0\0 Acme Corp"s, "Acme Corp"},
      {"Caf\xE9 \x80 \x93quoted\x94"s, "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D"},
      {"Smith\0\0Motors"s, "Smith  Motors"},  // inner NULs become blanks
      {"Line\r\nbreak\tand\x01 \x7F"s, "Line  break and"},
      {"\x01\x02"s, ""},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(LegacyTextToUtf8(bytes), text);
  // Only blanks and NULs count as blank. A control byte makes the text non-blank even though it
  // decodes to "", as the case just above shows.
  EXPECT_TRUE(IsBlankLegacyText(std::string(50, ' ')));
  EXPECT_TRUE(IsBlankLegacyText("  \0 \0"s));
  EXPECT_FALSE(IsBlankLegacyText("\x01"s));
}

// ---- the record layout -----------------------------------------------------------------------

TEST(LegacyClientRecord, DecodesEveryFieldAtItsOffset) {
  // Client fills all 50 bytes to check that a field needs no terminator. The notes number has four
  // distinct bytes to expose the byte order, and INT_MIN checks that the sign survives.
  LegacyRow row;
  row.client = std::string(50, 'C');  // fills its field: no terminator
  row.address = "1 Main St";
  row.city = "Springfield";
  row.state = "IL";
  row.zip = "62701-1234";
  row.contact = "Ann Lee";
  row.phone = "555-123-4567";
  row.ext = "1234";
  row.fax = "555-765-4321";
  row.mobile = "555-000-1111";
  row.gatekeeper = "Bob";
  row.email = "ann@example.com";
  row.followFlag = -1;
  row.followDate = 730485;
  row.action = "Call back";
  row.notesFileNo = 0x01020304;
  row.hasNotesFile = INT_MIN;
  // Padding with NUL rather than the default checks that NUL padding is trimmed too.
  const std::string bytes = EncodeRecord(row, '\0');
  ASSERT_EQ(bytes.size(), LegacyClientRecord::kSize);

  const auto r = LegacyClientRecord::Decode(reinterpret_cast<const unsigned char*>(bytes.data()));
  // Fixed-size character fields are decoded with the same text rules as the reader uses.
  auto text = [](const auto& field) { return LegacyTextToUtf8({field.data(), field.size()}); };
  EXPECT_EQ(text(r.Client), std::string(50, 'C'));
  EXPECT_EQ(text(r.Address), "1 Main St");
  EXPECT_EQ(text(r.City), "Springfield");
  EXPECT_EQ(text(r.State), "IL");
  EXPECT_EQ(text(r.Zip), "62701-1234");
  EXPECT_EQ(text(r.Contact), "Ann Lee");
  EXPECT_EQ(text(r.Phone), "555-123-4567");
  EXPECT_EQ(text(r.Ext), "1234");
  EXPECT_EQ(text(r.Fax), "555-765-4321");
  EXPECT_EQ(text(r.Mobile), "555-000-1111");
  EXPECT_EQ(text(r.Gatekeeper), "Bob");
  EXPECT_EQ(text(r.Email), "ann@example.com");
  EXPECT_EQ(r.FollowFlag, -1);
  EXPECT_EQ(r.FollowDate, 730485);
  EXPECT_EQ(text(r.Action), "Call back");
  EXPECT_EQ(r.NotesFileNo, 0x01020304);
  EXPECT_EQ(r.HasNotesFile, INT_MIN);
}

// ---- reading the file ------------------------------------------------------------------------

std::string Records(int count, const std::string& prefix = "Client ") {
  // Names run "Client 1", "Client 2" and so on, so no generated record is blank.
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += EncodeRecord(Named(prefix + std::to_string(i + 1)));
  return bytes;
}

TEST(ReadLegacyClients, CountsClientRecords) {
  // trailing is the count of bytes after the last whole record.
  struct Case {
    const char* what;
    std::string bytes;
    int clients;
    std::uintmax_t trailing;
  };
  // The same empty row encoded twice: once with the default padding and once padded with NULs.
  const std::string blank = EncodeRecord(LegacyRow{});
  const std::string nulBlank = EncodeRecord(LegacyRow{}, '\0');
  // A record is 348 bytes, as the 349-byte case shows, and record 0 is never a client. A blank
  // Client in records 1 to 2000 ends the list; after record 2000 every whole record counts, giving
  // 2000 + 1 + 10 = 2011. A partial record only adds trailing bytes, as in 2100 records plus
  // "tail", which leaves 4 trailing bytes.
  const Case cases[] = {
      {"empty file", "", 0, 0},
      {"shorter than one record", std::string(100, 'x'), 0, 100},
      {"record 0 and one byte (349 bytes)", HeaderRecord() + "x", 0, 1},
      {"record 0 only", HeaderRecord(), 0, 0},
      {"three clients", HeaderRecord() + Records(3), 3, 0},
      {"truncated last record is not a record",
       HeaderRecord() + Records(3) + EncodeRecord(Named("Cut")).substr(0, 200), 3, 200},
      {"record 1 blank ends the list at once", HeaderRecord() + blank + Records(4), 0, 0},
      {"a Client of NULs is blank too", HeaderRecord() + Records(2) + nulBlank + Records(2), 2, 0},
      {"a Client of control bytes is not blank",
       HeaderRecord() + EncodeRecord(Named("\x01")) + Records(1), 2, 0},
      {"blank at record 1500", HeaderRecord() + Records(1499) + blank + Records(10), 1499, 0},
      {"blank at record 2000 (last one tested)",
       HeaderRecord() + Records(1999) + blank + Records(10), 1999, 0},
      // Past record 2000 nothing ends the list: every whole record is a client.
      {"blank at record 2001 is a client", HeaderRecord() + Records(2000) + blank + Records(10),
       2011, 0},
      {"2100 clients", HeaderRecord() + Records(2100) + "tail", 2100, 4},
  };
  TempFolder tmp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = tmp.Path() / "Clients.dat";
    WriteFile(file, c.bytes);
    LegacyReader reader;
    EXPECT_EQ(reader.ReadLegacyClients(file.string()), c.clients);
    EXPECT_EQ(reader.ClientCount(), c.clients);
    // The list also holds record 0, hence the + 1. Even an empty file leaves that one slot after a
    // successful read.
    EXPECT_EQ(reader.LegacyClients().size(), static_cast<size_t>(c.clients) + 1);
    EXPECT_EQ(reader.TrailingBytes(), c.trailing);
    // A successful read leaves no error and remembers the path it read.
    EXPECT_EQ(reader.ReadError(), "");
    EXPECT_EQ(reader.ReadPath(), file.string());
  }
}

TEST(ReadLegacyClients, KeepsRecordZeroApartAndClientsInOrder) {
  TempFolder tmp;
  const fs::path file = tmp.Path() / "Clients.dat";
  WriteFile(file, ClientsFile({Named("Alpha"), Named("Beta")}));
  LegacyReader reader;
  ASSERT_EQ(reader.ReadLegacyClients(file.string()), 2);
  const auto& list = reader.LegacyClients();
  // ClientsFile writes a header whose Client field starts with this text, and it must stay at
  // index 0 ahead of the clients.
  EXPECT_EQ(std::string(list[0].Client.data(), 29), "record zero is never a client");
  EXPECT_EQ(std::string(list[1].Client.data(), 5), "Alpha");
  EXPECT_EQ(std::string(list[2].Client.data(), 4), "Beta");
}

TEST(ReadLegacyClients, UnreadableFileEmptiesTheListAndSaysWhy) {
  TempFolder tmp;
  const fs::path good = tmp.Path() / "Clients.dat";
  WriteFile(good, ClientsFile({Named("Alpha"), Named("Beta")}));
  const fs::path folder = tmp.Path() / "Folder.dat";
  fs::create_directories(folder);
  const fs::path huge = tmp.Path() / "Huge" / "Clients.dat";
  WriteFile(huge, "");
  // One byte over the limit is enough to be refused.
  fs::resize_file(huge, kMaxLegacyFileBytes + 1);  // sparse: costs no disk

  const std::pair<std::string, std::string> cases[] = {
      {(tmp.Path() / "missing" / "Clients.dat").string(), "does not exist"},
      {"", "does not exist"},
      {folder.string(), "is not a file"},
      {huge.string(), "too large"},
  };
  for (const auto& [path, why] : cases) {
    SCOPED_TRACE(path);
    LegacyReader reader;
    // A good read comes first, so each failure below has to clear the list, the count and the path
    // that read left behind.
    ASSERT_EQ(reader.ReadLegacyClients(good.string()), 2);
    // The list of an earlier file must not stand in for a file that cannot be read.
    EXPECT_EQ(reader.ReadLegacyClients(path), 0);
    EXPECT_EQ(reader.ClientCount(), 0);
    EXPECT_TRUE(reader.LegacyClients().empty());
    EXPECT_NE(reader.ReadError().find(why), std::string::npos) << reader.ReadError();
    EXPECT_EQ(reader.ReadPath(), "");
  }
}

// ---- finding the old program's file ----------------------------------------------------------

TEST(FindLegacyClientFile, LooksInTheWinePrefixOfTheHomeFolder) {
  TempFolder home;
  // The home folder is given as an argument, and a failed search returns "".
  LegacyReader reader;
  EXPECT_EQ(reader.FindLegacyClientFile(home.Path().string()), "");
  EXPECT_EQ(reader.LegacyClientPath(), "");

  const fs::path expected =
      home.Path() / ".wine/drive_c/Program Files/Quorvane/Ventaro/Data/Clients.dat";
  // A folder at the expected path must not be taken for the file.
  fs::create_directories(expected);  // a folder of that name is not the file
  EXPECT_EQ(reader.FindLegacyClientFile(home.Path().string()), "");
  fs::remove(expected);

  WriteFile(expected, HeaderRecord());
  // The path that is found is also kept in LegacyClientPath.
  EXPECT_EQ(reader.FindLegacyClientFile(home.Path().string()), expected.string());
  EXPECT_EQ(reader.LegacyClientPath(), expected.string());

  // Looking again where there is nothing clears an earlier find.
  TempFolder otherHome;
  // A later search that finds nothing returns "", and so does an empty home folder.
  EXPECT_EQ(reader.FindLegacyClientFile(otherHome.Path().string()), "");
  EXPECT_EQ(reader.FindLegacyClientFile(""), "");
}

}  // namespace
}  // namespace vt
