/*
 * Checks the day-serial helpers against each other and against fixed numbers. DayToSerial and
 * SerialToDay must agree on every day from year 1 to 9999, and out-of-range parts roll over.
 * ParseDay, the text helpers and the clock helpers all build on those same serials. A serial of 0
 * is what ParseDay returns for text it cannot read, and IsFollowUpPastDue treats it as no date.
 */
#include "core/day_serial.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(DaySerial, RoundTripEveryDayOfYears1To9999) {
  int expected = DayToSerial(1, 1, 1);
  ASSERT_EQ(expected, 1721426);
  for (int y = 1; y <= 9999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInMonth(m, y); ++d) {
        const int serial = DayToSerial(m, d, y);
        // Consecutive days get consecutive serials, and each converts back to itself.
        ASSERT_EQ(serial, expected) << m << "-" << d << "-" << y;
        ASSERT_EQ(SerialToDay(serial), (CalendarDate{m, d, y})) << serial;
        ++expected;
      }
    }
  }
  // After the loop, expected is one past the last day, hence the minus one; 5373484 − 1721426 + 1
  // gives 3652059 days in all.
  EXPECT_EQ(expected - 1, 5373484);  // 31 December 9999
}

TEST(DaySerial, KnownDaysAndRollOver) {
  struct Case {
    int m, d, y, serial;
  };
  // Rolled-over parts count on from the month or day before. 30 February 2009 is 26 February
  // (2454889) plus four days, through 27 and 28 February, landing on 2 March (2454893); in leap
  // 2024 it lands on 1 March.
  const Case cases[] = {
      {2, 26, 2009, 2454889},
      {1, 1, 2000, 2451545},
      {1, 1, 1970, 2440588},
      {2, 29, 2024, 2460370},
      {1, 1, 1, 1721426},
      {12, 31, 9999, 5373484},
      // Out-of-range parts roll over instead of failing.
      {13, 1, 2009, 2455198},  // January 2010
      {2, 0, 2009, 2454863},   // 31 January 2009
      {2, 30, 2009, 2454893},  // 2 March 2009
      {2, 30, 2024, DayToSerial(3, 1, 2024)},
      {0, 1, 2009, DayToSerial(12, 1, 2008)},
      {1, 32, 2009, DayToSerial(2, 1, 2009)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayToSerial(c.m, c.d, c.y), c.serial) << c.m << "-" << c.d << "-" << c.y;
  }
  EXPECT_EQ(DayToSerial(1, 1, 2010), 2455198);
  EXPECT_EQ(DayToSerial(1, 31, 2009), 2454863);
}

TEST(DaySerial, WildNumbersDoNotOverflow) {
  // Anything a text can hold reaches DayToSerial; it must not misbehave (UBSan watches).
  (void)DayToSerial(2147483647, 2147483647, 2147483647);
  (void)DayToSerial(-2147483647 - 1, -2147483647 - 1, -2147483647 - 1);
  (void)SerialToDay(2147483647);
  (void)SerialToDay(-2147483647 - 1);
  // Eleven-digit parts exceed int, and the equality shows ParseDay holds each one at the int
  // maximum rather than wrapping.
  EXPECT_EQ(ParseDay("99999999999-99999999999-99999999999", "MDY"),
            DayToSerial(2147483647, 2147483647, 2147483647));
}

TEST(ParseDay, Table) {
  struct Case {
    const char* text;
    const char* layout;
    int serial;
  };
  // ParseDay returns 0 when it cannot read a date. Parts are split only at '-', each must be a
  // number, and a month of 0 is refused here although DayToSerial would roll it over; '2.4' and
  // '1.5' both give month 2.
  const Case cases[] = {
      {"02-26-2009", "MDY", 2454889},
      {"2009-02-26", "YMD", 2454889},
      {"2-26-2009", "MDY", 2454889},
      {" 2- 26 -2009 ", "MDY", 2454889},  // leading blanks skipped, trailing text ignored
      {"2/26/2009", "MDY", 0},            // no "-": parts 2 and 3 are empty
      {"00-26-2009", "MDY", 0},
      {"", "MDY", 0},
      {"", "YMD", 0},
      {"02-26", "MDY", 0},
      {"ab-cd-ef", "MDY", 0},
      {"02-30-2009", "MDY", 2454893},
      {"2.4-26-2009", "MDY", 2454889},  // fractions round to the nearest whole number
      {"1.5-26-2009", "MDY", 2454889},
      {"02-26-2009-17", "MDY", 2454889},  // the third part keeps the rest; its number is 2009
      {"2009-2-26x", "YMD", 2454889},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDay(c.text, c.layout), c.serial) << c.text << " " << c.layout;
  }
}

TEST(DayTexts, FormatReorderNormalize) {
  EXPECT_EQ(FormatDay(2454889), "2009-02-26");
  EXPECT_EQ(FormatDay(2451545), "2000-01-01");
  EXPECT_EQ(FormatDay(1721426), "0001-01-01");
  EXPECT_EQ(FormatDay(5373484), "9999-12-31");

  // ReorderDayText moves the part after the second '-' to the front without touching blanks or
  // padding; with only one '-', that third part is empty, so the text gains a leading '-'.
  EXPECT_EQ(ReorderDayText("2-6-2009"), "2009-2-6");
  EXPECT_EQ(ReorderDayText("02-26-2009"), "2009-02-26");
  EXPECT_EQ(ReorderDayText(" a -b- c"), " c- a -b");
  EXPECT_EQ(ReorderDayText("a-b"), "-a-b");

  struct Case {
    const char* in;
    const char* out;
  };
  // NormalizeDayText accepts '-' or '/' and writes year-month-day with padding. It leaves text
  // untouched when it cannot read it, or when the year is before 1900, even with slashes.
  const Case normalize[] = {
      {"02-26-2009", "2009-02-26"},
      {"2/26/2009", "2009-02-26"},
      {"2009-02-26", "2009-02-26"},
      {"12-31-1899", "12-31-1899"},
      {"1/2/1900", "1900-01-02"},
      {"12/31/1899", "12-31-1899"},
      {"", ""},
      {"garbage", "garbage"},
  };
  for (const Case& c : normalize) EXPECT_EQ(NormalizeDayText(c.in), c.out) << c.in;
}

TEST(DayRules, LeapYearsAndMonthLengths) {
  const int years[] = {2000, 1900, 2100, 2024, 2009};
  const int leap[] = {1, 0, 0, 1, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(IsLeapYear(years[i]), leap[i]) << years[i];

  EXPECT_EQ(DaysInMonth(2, 2024), 29);
  EXPECT_EQ(DaysInMonth(2, 2100), 28);
  EXPECT_EQ(DaysInMonth(4, 2009), 30);
  EXPECT_EQ(DaysInMonth(13, 2009), 0);
  EXPECT_EQ(DaysInMonth(0, 2009), 0);
  EXPECT_EQ(DaysInMonth(12, 2009), 31);

  const MonthTable t = CommonYearMonthDays();
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(t[m], DaysInMonth(m, 2009)) << m;
}

TEST(DayClock, TodayTimeAndSystemDateComeFromTheClock) {
  // FixedClock takes year, month, day, hour, minute and second, so these checks need no real time.
  FixedClock clock({2009, 2, 26, 0, 5, 9});
  EXPECT_EQ(TodaySerial(clock), 2454889);
  EXPECT_EQ(SystemDateText(clock), "02-26-2009");

  struct Case {
    int h, m, s;
    const char* text;
  };
  // Twelve-hour clock with an unpadded hour and lower-case am or pm: hour 0 shows as 12 am and
  // hour 12 as 12 pm.
  const Case times[] = {{0, 5, 9, "12:05:09 am"},  {12, 0, 0, "12:00:00 pm"},
                        {13, 7, 2, "1:07:02 pm"},  {11, 59, 59, "11:59:59 am"},
                        {23, 0, 1, "11:00:01 pm"}, {9, 30, 0, "9:30:00 am"}};
  for (const Case& c : times) {
    clock.Set({2009, 2, 26, c.h, c.m, c.s});
    EXPECT_EQ(FormatTimeOfDay(clock), c.text);
  }

  // The real clock gives a plausible day.
  SystemClock real;
  const int today = TodaySerial(real);
  EXPECT_GT(today, DayToSerial(1, 1, 2020));
  EXPECT_LT(today, DayToSerial(1, 1, 2200));
}

TEST(DayRules, PastDueNeedsTheFollowUpOnAndADayBeforeToday) {
  const int today = DayToSerial(6, 15, 2026);
  struct Case {
    const char* flag;
    int day;
    bool due;
  };
  // Only the exact flag "1" counts ("01" does not), a day of 0 means no date, and the day must be
  // strictly before today; day 1 still qualifies.
  const Case cases[] = {
      {"1", today - 1, true},  {"1", today, false},      {"1", 0, false}, {"0", today - 1, false},
      {"", today - 30, false}, {"01", today - 1, false}, {"1", 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsFollowUpPastDue(c.flag, c.day, today), c.due) << c.flag << " " << c.day;
}

}  // namespace
}  // namespace vt
