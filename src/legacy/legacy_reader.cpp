/*
 * Reads the old client file into memory and converts its stored values. ReadLegacyClients checks
 * the file, decodes it 348 bytes at a time through LegacyClientRecord::Decode and cuts the list at
 * its end marker. LegacyDayToSerial turns old day numbers into DaySerial values through FoldYear,
 * LegacyDayNumber and the month table. The free functions name notes files, test and decode
 * fixed-width text fields and find the user's home folder. A reader keeps the last list, its path
 * and its error between calls. LegacyDayToSerial rewrites the reader's February entry on each
 * call, which is why it is not const.
 */
#include "legacy/legacy_reader.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/cp1252.h"

namespace fs = std::filesystem;

namespace vt {
namespace {

// Little-endian, byte 0 lowest: the bytes 01 00 00 80 give 0x80000001, which reads as -2147483647.
int32_t ReadInt32(const unsigned char* p) {
  const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(u);  // two's complement, well defined since C++20
}

template <std::size_t W>
void ReadText(const unsigned char* record, std::size_t offset, std::array<char, W>& field) {
  // No terminator is added and nothing is decoded, so the array must be read as a view of exactly
  // W bytes.
  std::memcpy(field.data(), record + offset, W);
}

bool IsPad(char c) { return c == ' ' || c == '\0'; }

// Only ASCII control bytes and DEL match; bytes 0x80 and up are Windows-1252 characters and stay.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Integer division rounded down, for the negative values the year formula can meet.
int64_t FloorDiv(int64_t a, int64_t b) {
  // Example FloorDiv(-7, 4): C++ truncates to -1, the remainder -3 is nonzero and the signs
  // differ, so the result is -2.
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// num / den rounded to the nearest whole number, halves to the even one (num >= 0, den > 0).
int64_t DivRoundHalfEven(int64_t num, int64_t den) {
  // Example 7/2: q is 3 and r2 is 2, which equals den, and q is odd, so the result is 4; 5/2 stays
  // 2.
  int64_t q = num / den;
  const int64_t r2 = 2 * (num % den);
  if (r2 > den || (r2 == den && (q % 2) != 0)) ++q;
  return q;
}

// Gregorian rule, given as 0 or 1 so that callers can add it to day counts.
int LeapYear(int64_t y) { return ((y % 4 == 0) && (y % 100 != 0)) || (y % 400 == 0) ? 1 : 0; }

std::string PathText(const fs::path& p) { return p.string(); }

}  // namespace

LegacyClientRecord LegacyClientRecord::Decode(const unsigned char* b) {
  namespace o = legacy_offset;
  LegacyClientRecord r;
  ReadText(b, o::kClient, r.Client);
  ReadText(b, o::kAddress, r.Address);
  ReadText(b, o::kCity, r.City);
  ReadText(b, o::kState, r.State);
  ReadText(b, o::kZip, r.Zip);
  ReadText(b, o::kContact, r.Contact);
  ReadText(b, o::kPhone, r.Phone);
  ReadText(b, o::kExt, r.Ext);
  ReadText(b, o::kFax, r.Fax);
  ReadText(b, o::kMobile, r.Mobile);
  ReadText(b, o::kGatekeeper, r.Gatekeeper);
  ReadText(b, o::kEmail, r.Email);
  r.FollowFlag = ReadInt32(b + o::kFollowFlag);
  r.FollowDate = ReadInt32(b + o::kFollowDate);
  ReadText(b, o::kAction, r.Action);
  r.NotesFileNo = ReadInt32(b + o::kNotesFileNo);
  r.HasNotesFile = ReadInt32(b + o::kHasNotesFile);
  return r;
}

std::string NotesFileName(int32_t notesFileNo) {
  const int64_t value = notesFileNo;  // INT32_MIN has no 32-bit magnitude
  std::string digits = std::to_string(value < 0 ? -value : value);
  // Pads only up to four digits: 42 gives "C0042.dat", while 12345 stays "C12345.dat".
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return std::string("C") + (value < 0 ? "-" : "") + digits + ".dat";
}

bool IsBlankLegacyText(std::string_view field) {
  return std::all_of(field.begin(), field.end(), IsPad);
}

std::string LegacyTextToUtf8(std::string_view field) {
  std::string bytes(field);
  for (char& c : bytes) {
    // NUL is below 0x20 and becomes a blank here, so NUL padding is trimmed together with the
    // blanks.
    if (IsControl(static_cast<unsigned char>(c))) c = ' ';
  }
  const auto first = bytes.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const auto last = bytes.find_last_not_of(' ');
  // Only the trimmed bytes are decoded, so a Windows-1252 byte is never taken for a blank.
  return Cp1252ToUtf8(std::string_view(bytes).substr(first, last - first + 1));
}

std::string UserHomeFolder() {
  // A HOME that is set but empty falls through to the password database.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it knows no limit; a 16384-byte buffer is used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return std::string();
}

LegacyReader::LegacyReader() : monthDays_(CommonYearMonthDays()) {}

const std::string& LegacyReader::FindLegacyClientFile(const std::string& homeFolder) {
  // Cleared first, so an empty home, a missing file or a status error (kept in ec, never thrown)
  // leaves "" rather than an earlier path.
  legacyClientPath_.clear();
  if (!homeFolder.empty()) {
    const fs::path candidate = fs::path(homeFolder) / kLegacyWinePath;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) legacyClientPath_ = PathText(candidate);
  }
  return legacyClientPath_;
}

int LegacyReader::ReadLegacyClients(const std::string& path) {
  // State is reset before any check, so every failure path leaves an empty list, an empty ReadPath
  // and a ClientCount of 0.
  legacyClients_.clear();
  readPath_.clear();
  readError_.clear();
  trailingBytes_ = 0;

  std::error_code ec;
  const fs::path file(path);
  const auto status = fs::status(file, ec);
  if (path.empty() || !fs::exists(status)) {
    readError_ = "The file \"" + path + "\" does not exist.";
    return 0;
  }
  if (!fs::is_regular_file(status)) {
    readError_ = "\"" + path + "\" is not a file.";
    return 0;
  }
  const std::uintmax_t length = fs::file_size(file, ec);
  if (ec) {
    readError_ = "The file \"" + path + "\" could not be read: " + ec.message() + ".";
    return 0;
  }
  if (length > kMaxLegacyFileBytes) {
    readError_ = "The file \"" + path + "\" is too large to be a Ventaro 2 client file.";
    return 0;
  }

  std::ifstream in(file, std::ios::binary);
  if (!in) {
    readError_ = "The file \"" + path + "\" could not be opened.";
    return 0;
  }
  // A partial record at the end is only counted in trailingBytes_ and is never decoded.
  const std::size_t whole = static_cast<std::size_t>(length / LegacyClientRecord::kSize);
  trailingBytes_ = length % LegacyClientRecord::kSize;

  // Entries 0 to whole: the file's records, then one all-zero entry.
  std::vector<LegacyClientRecord> records;
  records.reserve(whole + 1);
  constexpr std::size_t kChunkRecords = 1024;
  std::vector<unsigned char> chunk(kChunkRecords * LegacyClientRecord::kSize);
  std::size_t done = 0;
  while (done < whole) {
    const std::size_t count = std::min(kChunkRecords, whole - done);
    const std::streamsize want = static_cast<std::streamsize>(count * LegacyClientRecord::kSize);
    in.read(reinterpret_cast<char*>(chunk.data()), want);
    // A short read fails the whole file instead of keeping the records read so far.
    if (in.gcount() != want) {
      readError_ = "The file \"" + path + "\" could not be read to its end.";
      return 0;
    }
    for (std::size_t k = 0; k < count; ++k) {
      records.push_back(LegacyClientRecord::Decode(chunk.data() + k * LegacyClientRecord::kSize));
    }
    done += count;
  }
  records.emplace_back();

  // The client list ends at the first blank Client among records 1 to 2000; past them,
  // every whole record is a client. The all-zero entry is never a client.
  std::size_t clients = whole == 0 ? 0 : whole - 1;
  // Example: whole 5 gives records 0 to 4 plus the zero entry at 5, so clients is 4. A blank
  // Client in record 3 sets clients to 2 and keeps entries 0 to 2. Records past 2000 are never
  // tested.
  const std::size_t tested = std::min<std::size_t>(kLegacyEndTestRecords, clients);
  for (std::size_t i = 1; i <= tested; ++i) {
    const auto& name = records[i].Client;
    if (IsBlankLegacyText(std::string_view(name.data(), name.size()))) {
      clients = i - 1;
      break;
    }
  }
  // With no blank, resize(whole) drops the zero entry. It survives only when the file has no whole
  // record, and then it becomes entry 0.
  records.resize(clients + 1);
  legacyClients_ = std::move(records);
  readPath_ = path;
  return static_cast<int>(clients);
}

int LegacyReader::FoldYear(int64_t y) const {
  // Example: 1975 and 2075 both give 1975, and 2030 gives 2030. Any positive year lands in 1961 to
  // 2060.
  const int64_t k = y % 100;  // keeps the sign of y
  return static_cast<int>(k < 61 ? 2000 + k : 1900 + k);
}

int64_t LegacyReader::LegacyDayNumber(int month, int day, int64_t year) const {
  const int64_t y = FoldYear(year);
  // Worked for 1 January 1961: 365*1961+1 = 715766, plus floor(1960/4) = 490 gives 716256, minus
  // 3*(19+1)/4 = 15 gives 716241, which is kLegacyWindowFirst.
  int64_t v = 365 * y + day + 31 * static_cast<int64_t>(month - 1);
  if (month > 2) v -= FloorDiv(4 * month + 23, 10);  // floor(0.4 m + 2.3)
  const int64_t y2 = month < 3 ? y - 1 : y;
  v += FloorDiv(y2, 4);
  v -= FloorDiv(3 * (FloorDiv(y2, 100) + 1), 4);  // floor(0.75 * floor(y2 / 100 + 1))
  return v;
}

// monthDays_ is indexed by month, 1 to 12.
void LegacyReader::SetFebruaryFor(int year) { monthDays_[2] = 28 + LeapYear(year); }

int LegacyReader::LegacyDayToSerial(int32_t n) {
  // 0 or less means no date, and numbers past kLegacyLastDay also give 0.
  if (n <= 0 || n > kLegacyLastDay) return 0;
  const int fallback = n + kLegacyDayOffset;
  // Outside the window the number is only shifted by kLegacyDayOffset, with no year search.
  if (n < kLegacyWindowFirst || n > kLegacyWindowLast) return fallback;

  // The year estimate, in millionths so that the six-decimal rounding is exact.
  constexpr int64_t kMicro = 1000000;
  // Each step is rounded half to even in millionths, so the estimate is carried to six decimals.
  const int64_t t = DivRoundHalfEven(int64_t{n} * kMicro, 365);  // N / 365
  const int64_t q = DivRoundHalfEven(t, 4);                      // t / 4
  const int64_t c = DivRoundHalfEven(3 * t, 400);                // 0.75 * (t / 100)
  const int64_t e = n < 720000 ? 2999 : 1999;                    // 0.002999 or 0.001999
  int year = FoldYear((int64_t{n} * kMicro - q + c + 365 * e) / (365 * kMicro));

  // The day of the year in the estimated year; for n 716241 with the estimate 1961 it is 1.
  int64_t d = n - LegacyDayNumber(1, 1, year) + 1;
  // A d of 0 means the estimate is one year late and n is the last day of the year before.
  if (d == 0) {
    year = FoldYear(int64_t{year} - 1);
    d = 365 + LeapYear(year);
  }
  // Any other d below 1 cannot be repaired by one step back, so the plain shift is used.
  if (d < 1) return fallback;

  // Must run before the walk, so that February has the length of the found year.
  SetFebruaryFor(year);
  int month = 1;
  while (monthDays_[month] < d) {
    if (month == 12) return fallback;  // never walk past December
    d -= monthDays_[month];
    ++month;
  }
  return DayToSerial(month, static_cast<int>(d), year);
}

}  // namespace vt
