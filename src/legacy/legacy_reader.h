#pragma once
// The previous version's client file "Clients.dat" (348-byte records) and its notes files
// "C" + number + ".dat", read only. Plain logic: no GUI, no clock.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/day_serial.h"

namespace vt {

// One 348-byte record of Clients.dat exactly as stored: texts are the raw Windows-1252 bytes
// of their fixed-width fields (padded with blanks or NULs, no terminator), integers are the
// little-endian 32-bit values.
struct LegacyClientRecord {
  static constexpr std::size_t kSize = 348;

  std::array<char, 50> Client{};
  std::array<char, 50> Address{};
  std::array<char, 30> City{};
  std::array<char, 2> State{};
  std::array<char, 10> Zip{};
  std::array<char, 30> Contact{};
  std::array<char, 12> Phone{};
  std::array<char, 4> Ext{};
  std::array<char, 12> Fax{};
  std::array<char, 12> Mobile{};
  std::array<char, 30> Gatekeeper{};
  std::array<char, 60> Email{};
  int32_t FollowFlag = 0;
  int32_t FollowDate = 0;  // LegacyDayNumber; 0 or less is no date
  std::array<char, 30> Action{};
  int32_t NotesFileNo = 0;
  int32_t HasNotesFile = 0;  // 0 = no notes file

  // Decodes kSize bytes.
  static LegacyClientRecord Decode(const unsigned char* bytes);
};

// Byte offsets of the fields inside a record.
namespace legacy_offset {
constexpr std::size_t kClient = 0, kAddress = 50, kCity = 100, kState = 130, kZip = 132,
                      kContact = 142, kPhone = 172, kExt = 184, kFax = 188, kMobile = 200,
                      kGatekeeper = 212, kEmail = 242, kFollowFlag = 302, kFollowDate = 306,
                      kAction = 310, kNotesFileNo = 340, kHasNotesFile = 344;
}  // namespace legacy_offset

// The day numbers of the previous version: JDN - 1721060 from 1961-01-01 through 2060-12-30.
constexpr int32_t kLegacyDayOffset = 1721060;
constexpr int32_t kLegacyWindowFirst = 716241;  // 1961-01-01
constexpr int32_t kLegacyWindowLast = 752764;   // 2060-12-30
// The last day number that still names a date of the years 1 to 9999 (9999-12-31).
constexpr int32_t kLegacyLastDay = 5373484 - kLegacyDayOffset;

// The list end test covers records 1 to this number.
constexpr int kLegacyEndTestRecords = 2000;
// Larger files are not client files of the old version (about 770,000 records).
constexpr std::uintmax_t kMaxLegacyFileBytes = 256u * 1024u * 1024u;
// Larger notes files are not notes of the old version; they are left unread.
constexpr std::uintmax_t kMaxNotesFileBytes = 1024u * 1024u;

// Where the old Windows program keeps its clients inside the user's Wine prefix.
constexpr const char* kLegacyWinePath =
    ".wine/drive_c/Program Files/Quorvane/Ventaro/Data/Clients.dat";

// "C" + number with at least four digits + ".dat"; a negative number keeps its sign in front
// of the digits (-7 gives "C-0007.dat").
std::string NotesFileName(int32_t notesFileNo);

// True when the field holds nothing but blanks and NUL bytes.
bool IsBlankLegacyText(std::string_view field);

// A single-line text field as UTF-8: control bytes (NUL, tab, CR, LF, ...) count as blanks,
// leading and trailing blanks are removed, the rest is decoded from Windows-1252.
std::string LegacyTextToUtf8(std::string_view field);

// The home folder of the user running the program ($HOME, else the password database).
std::string UserHomeFolder();

class LegacyReader {
 public:
  LegacyReader();

  // Sets LegacyClientPath to the old program's client file inside the Wine prefix of
  // homeFolder when that is a file, to "" otherwise, and returns it.
  const std::string& FindLegacyClientFile(const std::string& homeFolder);

  const std::string& LegacyClientPath() const { return legacyClientPath_; }
  void SetLegacyClientPath(std::string path) { legacyClientPath_ = std::move(path); }

  // Reads the file at path and returns the number of client records n. When the file cannot
  // be read (missing, not a file, too large, read error) the list becomes empty, 0 is
  // returned and ReadError() says why.
  int ReadLegacyClients(const std::string& path);

  // Entries 0 to n: entry 0 is the file's record 0 (never a client), 1 to n the clients.
  const std::vector<LegacyClientRecord>& LegacyClients() const { return legacyClients_; }
  int ClientCount() const {
    return legacyClients_.empty() ? 0 : static_cast<int>(legacyClients_.size()) - 1;
  }
  // The file the present list was read from ("" before the first successful read).
  const std::string& ReadPath() const { return readPath_; }
  // "" after a successful read, else a sentence for the user.
  const std::string& ReadError() const { return readError_; }
  // Bytes after the last whole record, which are not a record.
  std::uintmax_t TrailingBytes() const { return trailingBytes_; }

  // The old day number as a DaySerial; 0 for no date.
  int LegacyDayToSerial(int32_t n);

 private:
  int FoldYear(int64_t y) const;
  int64_t LegacyDayNumber(int month, int day, int64_t year) const;
  void SetFebruaryFor(int year);

  std::string legacyClientPath_;
  std::vector<LegacyClientRecord> legacyClients_;
  std::string readPath_;
  std::string readError_;
  std::uintmax_t trailingBytes_ = 0;
  MonthTable monthDays_;  // the month lengths, February set for the year being converted
};

}  // namespace vt
