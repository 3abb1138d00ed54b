/*
 * Turns what a user types into a date box into a day serial, with 0 for text that is not a real
 * day. ReadTypedDate trims blanks and reads eight plain digits as year, month and day. Any other
 * text goes through SplitNumbers, and its three numbers are placed by the given order unless the
 * first has four digits. Serial then checks the year range and the calendar. DayOrderOfFormat
 * derives that order from a format string, and UnreadableDateMessage words the refusal.
 */
#include "core/typed_date.h"

#include <vector>

#include "core/day_serial.h"

namespace vt {
namespace {

constexpr size_t kCompactLength = 8;  // yyyymmdd
constexpr size_t kYearDigits = 4;
constexpr size_t kShortYearDigits = 2;
constexpr int kShortYearBase = 2000;
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 9999;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == '/' || c == '.' || c == '-' || c == ' '; }

int Number(const std::string& digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// Gives 0 for a year outside 1601..9999, a month outside 1..12 or a day past the month's end, so
// "31/02/2027" is refused. Otherwise it returns DayToSerial's number.
int Serial(int year, int month, int day) {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(month, year))
    return 0;
  return DayToSerial(month, day, year);
}

// Splits "15/01/2027" into its numbers. Between two numbers stands one "/", "." or "-", or
// blanks, or one of those padded with blanks; false for anything else in the text, or a
// separator at either end.
bool SplitNumbers(const std::string& text, std::vector<std::string>& numbers) {
  std::string current;
  int marks = 0;  // separators other than blanks since the last number
  for (char c : text) {
    if (IsDigit(c)) {
      // A digit that starts a new number after two or more non-blank marks is refused. "15//01"
      // fails, while "15 / 01" passes because the blanks add no mark.
      if (current.empty() && !numbers.empty() && marks > 1) return false;
      current += c;
      continue;
    }
    if (!IsSeparator(c)) return false;
    if (!current.empty()) {
      numbers.push_back(current);
      current.clear();
      marks = 0;
    }
    if (numbers.empty()) return false;  // a separator before the first number
    if (c != ' ') ++marks;
  }
  if (current.empty()) return false;  // ends in a separator
  numbers.push_back(current);
  return true;
}

}  // namespace

DayOrder DayOrderOfFormat(const std::string& format) {
  // The first place of each letter decides. "dd/MM/yyyy" has d at 0, M at 3 and y at 6, so y is
  // not first and M comes after d, giving DayMonthYear. "M/d/yy" gives MonthDayYear.
  const size_t d = format.find('d'), m = format.find('M'), y = format.find('y');
  if (y != std::string::npos && (d == std::string::npos || y < d) &&
      (m == std::string::npos || y < m))
    return DayOrder::YearMonthDay;
  if (m != std::string::npos && d != std::string::npos && m < d) return DayOrder::MonthDayYear;
  if (d != std::string::npos) return DayOrder::DayMonthYear;
  return DayOrder::YearMonthDay;
}

int ReadTypedDate(const std::string& text, DayOrder order) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  // Only spaces are trimmed, so a tab anywhere makes SplitNumbers refuse the text.
  const std::string t = text.substr(first, text.find_last_not_of(' ') - first + 1);
  // Eight digits with no separator: "20270115" is read as 2027, 01, 15.
  if (t.size() == kCompactLength && t.find_first_not_of("0123456789") == std::string::npos)
    return Serial(Number(t.substr(0, 4)), Number(t.substr(4, 2)), Number(t.substr(6, 2)));
  std::vector<std::string> n;
  if (!SplitNumbers(t, n) || n.size() != 3) return 0;
  for (const std::string& part : n)
    if (part.size() > kYearDigits) return 0;
  // A four-digit first number is always the year, so "2027-01-15" reads the same in a day-first or
  // month-first box.
  if (n[0].size() == kYearDigits) order = DayOrder::YearMonthDay;
  std::string year, month, day;
  switch (order) {
    case DayOrder::YearMonthDay: year = n[0], month = n[1], day = n[2]; break;
    case DayOrder::DayMonthYear: day = n[0], month = n[1], year = n[2]; break;
    case DayOrder::MonthDayYear: month = n[0], day = n[1], year = n[2]; break;
  }
  if (month.size() > 2 || day.size() > 2) return 0;
  int y = Number(year);
  // "1/15/27" in MonthDayYear gives 27 + 2000 = 2027. A year of one or three digits gives 0.
  if (year.size() == kShortYearDigits) {
    y += kShortYearBase;
  } else if (year.size() != kYearDigits) {
    return 0;
  }
  return Serial(y, Number(month), Number(day));
}

std::string UnreadableDateMessage(const std::string& text, const std::string& localeExample) {
  return "\"" + text + "\" is not a date this box can read. Type it as 2027-01-15, " +
         localeExample + " or 20270115; the date was left as it was.";
}

}  // namespace vt
