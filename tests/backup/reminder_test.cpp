// The backup reminder: which days are reminder days, and what each answer does.
#include <gtest/gtest.h>

#include "backup/reminder.h"
#include "backup_support.h"
#include "core/day_serial.h"
#include "core/ini_file.h"

namespace vt::test {
namespace {

// Weekdays count from Monday = 0 to Sunday = 6, matching WeekdayOf; 1 January 2000 gives 5.
constexpr int kMonday = 0, kWednesday = 2, kFriday = 4, kSunday = 6;
// Any other type value, such as 3, never reminds.
constexpr int kDaily = 0, kWeekly = 1, kMonthly = 2;

// The days of a month on which the schedule reminds.
std::vector<int> ReminderDays(int year, int month, int type, int dow, int sequence) {
  std::vector<int> days;
  // DayToSerial takes month, day, year in that order. Every day of the month is tested on its own.
  for (int d = 1; d <= DaysInMonth(month, year); ++d)
    if (IsReminderDay(DayToSerial(month, d, year), type, dow, sequence)) days.push_back(d);
  return days;
}

TEST(ReminderSchedule, weekdaysFromDaySerials) {
  EXPECT_EQ(WeekdayOf(DayToSerial(1, 1, 2000)), 5);  // a Saturday
  EXPECT_EQ(WeekdayOf(DayToSerial(3, 2, 2009)), kMonday);
  EXPECT_EQ(WeekdayOf(DayToSerial(3, 1, 2009)), kSunday);
}

TEST(ReminderSchedule, dailyAndWeekly) {
  // Daily ignores the weekday and sequence, so every one of February 2009's 28 days is a reminder
  // day.
  EXPECT_EQ(ReminderDays(2009, 2, kDaily, kFriday, 3).size(), 28u);
  // Weekly ignores the sequence; sequence 0 and 4 give the same weekly result.
  EXPECT_EQ(ReminderDays(2009, 3, kWeekly, kMonday, 0), (std::vector<int>{2, 9, 16, 23, 30}));
  EXPECT_EQ(ReminderDays(2009, 3, kWeekly, kSunday, 4), (std::vector<int>{1, 8, 15, 22, 29}));
  EXPECT_TRUE(ReminderDays(2009, 3, 3, kMonday, 0).empty()) << "an unknown type never reminds";
}

// Sequence 0 to 3 picks the first to fourth such weekday; 4 or more picks the last. For example,
// March 2009 starts on a Sunday, so its first Friday is the 6th and its second Wednesday is 4 + 7
// = 11.
TEST(ReminderSchedule, monthly) {
  const struct {
    int year, month, dow, sequence;
    std::vector<int> days;
  } cases[] = {
      // First Friday, whether the month starts on it or just after it.
      {2009, 3, kFriday, 0, {6}},
      {2009, 5, kFriday, 0, {1}},
      {2009, 8, kFriday, 0, {7}},
      {2009, 10, kFriday, 0, {2}},
      {2008, 2, kFriday, 0, {1}},
      // Second, third and fourth.
      {2009, 3, kWednesday, 1, {11}},
      {2009, 10, kWednesday, 2, {21}},
      {2009, 5, kWednesday, 3, {27}},
      // Last Sunday in 31-day, 30-day and February months, leap years included.
      {2009, 5, kSunday, 4, {31}},
      {2009, 3, kSunday, 4, {29}},
      {2009, 4, kSunday, 4, {26}},
      {2009, 11, kSunday, 4, {29}},
      {2009, 2, kSunday, 4, {22}},
      {2015, 2, kSunday, 4, {22}},
      {2008, 2, kSunday, 4, {24}},
      {2004, 2, kSunday, 4, {29}},
      {2010, 1, kSunday, 4, {31}},
      // A sequence beyond 4 is "last" as well.
      {2009, 4, kSunday, 9, {26}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReminderDays(c.year, c.month, kMonthly, c.dow, c.sequence), c.days)
        << c.year << "-" << c.month << " dow " << c.dow << " seq " << c.sequence;
}

// Enabled and daily, so today is a reminder day unless a test changes the settings. Boxes go
// through the fixture's scripted message answers.
class ReminderTest : public ::testing::Test {
 protected:
  ReminderTest() {
    settings.EnableBackup = true;
    settings.BackupType = kDaily;
  }
  ReminderAnswer Check() {
    return CheckBackupReminder(settings, pf.paths.IniPath, pf.clock, pf.messages);
  }
  // "none" tells an absent key apart from any stored value, the empty one included.
  std::string LastReminder() { return IniGet(pf.paths.IniPath, "Backup", "LastReminder", "none"); }

  ProgramFolder pf;  // 1 March 2009, a Sunday
  Settings settings;
};

TEST_F(ReminderTest, boxAsShown) {
  pf.messages.currentForm = "VT";
  // A scripted answer must be queued before each box, or the box has nothing to return.
  pf.messages.Answer({2});
  Check();
  ASSERT_EQ(pf.messages.boxes.size(), 1u);
  const MarkupArgs& box = pf.messages.boxes[0];
  EXPECT_EQ(box.parent, "VT");
  EXPECT_EQ(box.title, "Backup Reminder!");
  EXPECT_EQ(box.message, "This is a reminder to back up your work!{f10,t4}");
  EXPECT_EQ(box.detail, "Making a backup protects you against data loss.{f7}");
  EXPECT_EQ(box.buttons, "*{G,f7}|&Backup Now|&Remind Me Later|&Stop Reminding Me");
  EXPECT_EQ(box.preset, 1);
  EXPECT_EQ(box.style, "C");
  EXPECT_EQ(box.checkText, "");
  EXPECT_EQ(box.picture, "");
}

// Buttons 1 and 3 store today as MM-DD-YYYY, so a second check that day shows nothing. Button 2,
// or any unknown value such as 99, leaves LastReminder unset and the box comes again.
TEST_F(ReminderTest, answersDecideWhetherTheDayIsDone) {
  const struct {
    int button;
    ReminderAnswer answer;
    bool dayDone;
  } cases[] = {
      {1, ReminderAnswer::BackupNow, true},
      {2, ReminderAnswer::RemindLater, false},
      {3, ReminderAnswer::Stopped, true},
      {99, ReminderAnswer::RemindLater, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // Deleting the ini gives each case a fresh start without LastReminder.
    std::filesystem::remove(pf.paths.IniPath);
    pf.messages.boxes.clear();
    pf.messages.Answer({c.button});
    EXPECT_EQ(Check(), c.answer);
    EXPECT_EQ(LastReminder(), c.dayDone ? "03-01-2009" : "none");
    // A later start the same day.
    if (!c.dayDone) pf.messages.Answer({2});
    EXPECT_EQ(Check(), c.dayDone ? ReminderAnswer::NotShown : ReminderAnswer::RemindLater);
    EXPECT_EQ(pf.messages.boxes.size(), c.dayDone ? 1u : 2u);
  }
}

TEST_F(ReminderTest, answerOfAnotherDayNeverBlocks) {
  // Only an exact match of today's string blocks. Other dates, the unpadded "3-1-2009" and an
  // empty value all still show the box.
  for (const char* other : {"02-28-2009", "03-02-2009", "03-01-2008", "3-1-2009", ""}) {
    IniPut(pf.paths.IniPath, "Backup", "LastReminder", other);
    pf.messages.Answer({2});
    EXPECT_EQ(Check(), ReminderAnswer::RemindLater) << other;
  }
  // The next day after "&Stop Reminding Me".
  pf.messages.Answer({3});
  EXPECT_EQ(Check(), ReminderAnswer::Stopped);
  pf.clock.Set(LocalTime{2009, 3, 2, 8, 0, 0});
  pf.messages.Answer({1});
  EXPECT_EQ(Check(), ReminderAnswer::BackupNow);
  EXPECT_EQ(LastReminder(), "03-02-2009");
}

// The disabled flag is checked before the schedule; 1 March 2009 is neither a Monday nor the last
// Sunday.
TEST_F(ReminderTest, nothingWhenDisabledOrNotAReminderDay) {
  settings.EnableBackup = false;
  EXPECT_EQ(Check(), ReminderAnswer::NotShown);
  settings.EnableBackup = true;
  settings.BackupType = kWeekly;
  settings.BackupDOW = kMonday;  // today is a Sunday
  EXPECT_EQ(Check(), ReminderAnswer::NotShown);
  settings.BackupType = kMonthly;
  settings.BackupDOW = kSunday;
  settings.BackupSequence = 4;  // the last Sunday is the 29th
  EXPECT_EQ(Check(), ReminderAnswer::NotShown);
  // A day that is not a reminder day shows no box and writes no LastReminder.
  EXPECT_TRUE(pf.messages.boxes.empty());
  EXPECT_EQ(LastReminder(), "none");

  settings.BackupSequence = 0;  // the first Sunday is today
  pf.messages.Answer({2});
  EXPECT_EQ(Check(), ReminderAnswer::RemindLater);
}

}  // namespace
}  // namespace vt::test
