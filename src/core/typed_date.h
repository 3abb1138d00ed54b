#pragma once
// Dates as the user types them into a date box.
#include <string>

namespace vt {

// The order of day, month and year in a date form.
enum class DayOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// The order a date format such as "dd/MM/yyyy", "M/d/yy" or "yyyy-MM-dd" uses (by where its
// "d", "M" and "y" come first); year-month-day when the format names none of them.
DayOrder DayOrderOfFormat(const std::string& format);

// Reads a typed date, blanks around it ignored:
// - year, month and day with a four-digit year first ("2027-01-15", "2027/1/15"),
// - eight digits, year month day ("20270115"),
// - three numbers in `order` separated by "/", ".", "-" or blanks ("15/01/2027", "1/15/27");
//   a two-digit year is one of 2000-2099.
// Returns the day serial, or 0 when the text is not one of those forms or names no real day
// (there is no guessing: "2027-13-01" and "31/02/2027" are refused).
int ReadTypedDate(const std::string& text, DayOrder order);

// What a date box says when it cannot read `text`; `example` is a date in the box's own form.
std::string UnreadableDateMessage(const std::string& text, const std::string& localeExample);

}  // namespace vt
