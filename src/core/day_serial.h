#pragma once
// Day serials: a date as its Julian Day Number (1 January 2000 is 2451545); 0 means no date.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/clock.h"

namespace vt {

struct CalendarDate {
  int month = 0, day = 0, year = 0;
  bool operator==(const CalendarDate&) const = default;
};

// Month lengths of a common year, indexed 1..12 (index 0 unused).
using MonthTable = std::array<int, 13>;
MonthTable CommonYearMonthDays();

int DayToSerial(int month, int day, int year);
CalendarDate SerialToDay(int serial);
// layout is "MDY" or "YMD"; 0 when the text is not a complete date.
int ParseDay(const std::string& text, const std::string& layout);
int TodaySerial(const Clock& clock);
std::string FormatDay(int serial);                    // YYYY-MM-DD
std::string ReorderDayText(const std::string& text);  // a-b-c -> c-a-b
std::string NormalizeDayText(const std::string& text);
int IsLeapYear(int year);
int DaysInMonth(int month, int year);
std::string FormatTimeOfDay(const Clock& clock);  // h:mm:ss am/pm
// The local date as month-day-year with two-digit month and day ("02-26-2009").
std::string SystemDateText(const Clock& clock);

// The day a stored FollowDate names, read one way wherever a follow-up date is used (the main
// list, the scan, the reports and the contact form): the leading number of its text rounded to
// the nearest whole day, halves away from zero. So a whole number, a number with a fraction and
// a text that starts with digits each give one day; an empty text, a text without a number and
// anything below 1 give 0, no date.
int FollowDay(std::string_view stored);
// Whether a follow-up day lies before today; a client without a date (0) never is.
bool IsPastDue(int day, int today);
// Whether a client is past due: its follow-up is on (FollowFlag exactly "1") and its day lies
// before today. A client whose follow-up is off keeps its stored date but is never past due.
bool IsFollowUpPastDue(std::string_view followFlag, int day, int today);

// The hidden value of a client's row in a list: its RecNum, negated when the client is past due
// as IsFollowUpPastDue says (the lists draw such rows in the past-due colour).
int32_t ListRowValue(int64_t recNum, std::string_view followFlag, int followDate, int today);
// The RecNum of a row value (its sign dropped); 0 for a value no RecNum can have.
int RecNumOf(int64_t rowValue);

}  // namespace vt
