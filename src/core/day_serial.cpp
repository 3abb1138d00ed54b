/*
 * Converts between calendar dates and Julian Day Numbers with integer formulas, reads and writes
 * dash-separated date text, and derives the follow-up and list-row values. ParseDay splits text
 * with ThreeParts, rounds each part with RoundedNumber and passes the fields to DayToSerial.
 * SystemDateText writes the clock's date as month-day-year so that TodaySerial can read it back
 * through ParseDay. ListRowValue puts the past-due state in the sign of a RecNum, and RecNumOf
 * drops that sign again.
 */
#include "core/day_serial.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/client_record.h"
#include "core/text_util.h"

namespace vt {
namespace {

// Splits at "-" into exactly three parts: the third keeps any further "-", missing parts are "".
std::array<std::string, 3> ThreeParts(const std::string& text) {
  std::array<std::string, 3> parts;
  size_t start = 0;
  for (int k = 0; k < 2; ++k) {
    size_t pos = text.find('-', start);
    if (pos == std::string::npos) {
      parts[k] = text.substr(start);
      return parts;
    }
    parts[k] = text.substr(start, pos - start);
    start = pos + 1;
  }
  parts[2] = text.substr(start);
  return parts;
}

// The arithmetic runs in 64 bits so that out-of-range input cannot overflow; C++ division
// truncates toward zero, which is what the formulas need.
int32_t Narrow(int64_t v) { return static_cast<int32_t>(v); }

}  // namespace

MonthTable CommonYearMonthDays() { return {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}; }

int DayToSerial(int month, int day, int year) {
  const int64_t m = month, d = day, y = year;
  // k is -1 for January and February and 0 otherwise, so those months count as the end of the
  // previous year. For 1 January 2000 the four terms are -32074, 2483334, 336 and -51, which sum
  // to 2451545.
  const int64_t k = (m - 14) / 12;
  return Narrow((d - 32075) + 1461 * (y + 4800 + k) / 4 + 367 * (m - 2 - 12 * k) / 12 -
                3 * ((y + 4900 + k) / 100) / 4);
}

CalendarDate SerialToDay(int serial) {
  // Runs the inverse steps: 2451545 gives n 68, i 99 and t 11, so day 1, month 1 and year 1900 +
  // 99 + 1 = 2000.
  int64_t l = static_cast<int64_t>(serial) + 68569;
  const int64_t n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const int64_t t = 80 * l / 2447;
  CalendarDate date;
  date.day = Narrow(l - 2447 * t / 80);
  l = t / 11;
  date.month = Narrow(t + 2 - 12 * l);
  date.year = Narrow(100 * (n - 49) + i + l);
  return date;
}

int ParseDay(const std::string& text, const std::string& layout) {
  const auto parts = ThreeParts(text);
  const int a = RoundedNumber(parts[0]);
  const int b = RoundedNumber(parts[1]);
  const int c = RoundedNumber(parts[2]);
  // Empty or non-numeric parts round to 0 and make the text no date.
  if (a == 0 || b == 0 || c == 0) return 0;
  // The layout is compared without case, and anything other than YMD is read as month-day-year.
  if (EqualsNoCase(layout, "YMD")) return DayToSerial(b, c, a);
  return DayToSerial(a, b, c);  // "MDY"
}

std::string SystemDateText(const Clock& clock) {
  const LocalTime now = clock.Now();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", now.month, now.day, now.year);
  return buf;
}

int TodaySerial(const Clock& clock) { return ParseDay(SystemDateText(clock), "MDY"); }

std::string FormatDay(int serial) {
  const CalendarDate d = SerialToDay(serial);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::string ReorderDayText(const std::string& text) {
  const auto parts = ThreeParts(text);
  return parts[2] + "-" + parts[0] + "-" + parts[1];
}

std::string NormalizeDayText(const std::string& text) {
  std::string dashed = text;
  for (char& c : dashed) {
    if (c == '/') c = '-';
  }
  const auto parts = ThreeParts(dashed);
  // A third part below 1900, including an empty or non-numeric one, leaves the slash-to-dash text
  // unchanged; otherwise "2/26/2009" becomes "2009-02-26".
  if (RoundedNumber(parts[2]) < 1900) return dashed;
  char buf[48];
  std::snprintf(buf, sizeof buf, "-%02d-%02d", RoundedNumber(parts[0]), RoundedNumber(parts[1]));
  return parts[2] + buf;
}

int IsLeapYear(int year) { return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 1 : 0; }

int DaysInMonth(int month, int year) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12: return 31;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return 28 + IsLeapYear(year);
    default: return 0;
  }
}

std::string FormatTimeOfDay(const Clock& clock) {
  const LocalTime now = clock.Now();
  const int h = now.hour;
  const char* suffix = h <= 11 ? "am" : "pm";
  // Hour 0 shows as 12 am, 12 as 12 pm and 13 as 1 pm.
  const int shown = h == 0 ? 12 : (h > 12 ? h - 12 : h);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", shown, now.minute, now.second, suffix);
  return buf;
}

int FollowDay(std::string_view stored) {
  const int day = RoundedNumber(stored);
  return day >= 1 ? day : 0;
}

bool IsPastDue(int day, int today) { return day >= 1 && day < today; }

bool IsFollowUpPastDue(std::string_view followFlag, int day, int today) {
  return followFlag == kFollowUpOn && IsPastDue(day, today);
}

int32_t ListRowValue(int64_t recNum, std::string_view followFlag, int followDate, int today) {
  const auto value = static_cast<int32_t>(recNum);
  return IsFollowUpPastDue(followFlag, followDate, today) ? -value : value;
}

int RecNumOf(int64_t rowValue) {
  // The sign only marks past due, so -42 and 42 both give RecNum 42.
  const int64_t recNum = rowValue < 0 ? -rowValue : rowValue;
  return recNum > std::numeric_limits<int32_t>::max() ? 0 : static_cast<int>(recNum);
}

}  // namespace vt
