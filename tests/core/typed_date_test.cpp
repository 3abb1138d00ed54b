/*
 * Checks how typed dates are read. The order of day, month and year is taken from a date format
 * pattern. ReadTypedDate then turns typed text into a day serial, which is compared with
 * DayToSerial of the expected date, or with 0 when the text is refused.
 */
#include "core/typed_date.h"

#include <gtest/gtest.h>

#include "core/day_serial.h"

namespace vt {
namespace {

TEST(TypedDate, OrderOfFormat) {
  // The order follows which of d, M and y comes first in the pattern, whatever the separator or
  // the count of letters.
  EXPECT_EQ(DayOrderOfFormat("dd/MM/yyyy"), DayOrder::DayMonthYear);
  EXPECT_EQ(DayOrderOfFormat("d.M.yy"), DayOrder::DayMonthYear);
  EXPECT_EQ(DayOrderOfFormat("M/d/yy"), DayOrder::MonthDayYear);
  EXPECT_EQ(DayOrderOfFormat("yyyy-MM-dd"), DayOrder::YearMonthDay);
  EXPECT_EQ(DayOrderOfFormat("yy/M/d"), DayOrder::YearMonthDay);
  // An empty pattern falls back to year-month-day.
  EXPECT_EQ(DayOrderOfFormat(""), DayOrder::YearMonthDay);
}

// The ISO form and the digits read the same in every order; three numbers follow the order.
TEST(TypedDate, ReadsTheFormsOrRefuses) {
  struct Case {
    const char* text;
    DayOrder order;
    // A refusal is written as 0 0 0 and turns into an expected serial of 0.
    int year, month, day;  // 0 0 0 when refused
  };
  constexpr DayOrder DMY = DayOrder::DayMonthYear, MDY = DayOrder::MonthDayYear,
                     YMD = DayOrder::YearMonthDay;
  const Case cases[] = {
      {"2027-01-15", DMY, 2027, 1, 15},
      {"2026-12-10", MDY, 2026, 12, 10},
      {" 2027/1/5 ", DMY, 2027, 1, 5},
      {"20261210", MDY, 2026, 12, 10},
      {"20240229", DMY, 2024, 2, 29},
      {"15/01/2027", DMY, 2027, 1, 15},
      {"15.1.27", DMY, 2027, 1, 15},
      {"1/15/2027", MDY, 2027, 1, 15},
      {"12/10/26", MDY, 2026, 12, 10},
      {"12/10/26", DMY, 2026, 10, 12},
      {"15 01 2027", DMY, 2027, 1, 15},
      {"15 / 01 / 2027", DMY, 2027, 1, 15},
      {"27-01-15", YMD, 2027, 1, 15},
      {"2027-13-01", YMD, 0, 0, 0},  // no month 13
      {"31/02/2027", DMY, 0, 0, 0},  // no 31 February
      {"20230229", YMD, 0, 0, 0},    // not a leap year
      {"15/01/2027", MDY, 0, 0, 0},  // no month 15
      {"2027-01", YMD, 0, 0, 0},
      {"2027-01-15-3", YMD, 0, 0, 0},
      {"2027--01-15", YMD, 0, 0, 0},
      {"/2027-01-15", YMD, 0, 0, 0},
      {"2027-01-15/", YMD, 0, 0, 0},
      {"15/01/027", DMY, 0, 0, 0},
      {"015/01/2027", DMY, 0, 0, 0},
      {"2027-1-15x", YMD, 0, 0, 0},
      {"Jan 15 2027", MDY, 0, 0, 0},
      {"2026121", YMD, 0, 0, 0},
      {"", YMD, 0, 0, 0},
      {"   ", YMD, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // DayToSerial takes month, day, year in that order, unlike the Case fields.
    const int expected = c.year == 0 ? 0 : DayToSerial(c.month, c.day, c.year);
    // "12/10/26" appears twice to show the same text giving different dates under different
    // orders, with a two-digit year read as 2026.
    EXPECT_EQ(ReadTypedDate(c.text, c.order), expected) << c.text;
  }
}

}  // namespace
}  // namespace vt
