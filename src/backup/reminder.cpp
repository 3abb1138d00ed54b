/*
 * Decides whether today is a reminder day for the saved schedule and, when it is and no answer is
 * stored for today, shows the reminder box. Backup Now and Stop Reminding store today's date text
 * under LastReminder, so the box stays away until that text changes.
 */
#include "backup/reminder.h"

#include <cstdlib>

#include "backup/backup_names.h"
#include "core/day_serial.h"
#include "core/ini_file.h"

namespace vt {
namespace {

// Button numbers follow their order in the buttons string: 1 Backup Now, 2 Remind Me Later, 3 Stop
// Reminding Me.
constexpr int kBackupNowButton = 1;
constexpr int kStopRemindingButton = 3;

}  // namespace

// Adding 7 before the second modulo keeps negative serials in 0..6: -1 gives 6.
int WeekdayOf(int daySerial) { return ((daySerial % 7) + 7) % 7; }

bool IsReminderDay(int daySerial, int backupType, int backupDow, int backupSequence) {
  switch (static_cast<BackupSchedule>(backupType)) {
    case BackupSchedule::Daily: return true;
    case BackupSchedule::Weekly: return WeekdayOf(daySerial) == backupDow;
    case BackupSchedule::Monthly: {
      if (WeekdayOf(daySerial) != backupDow) return false;
      const CalendarDate today = SerialToDay(daySerial);
      if (backupSequence < kLastWeekdayOfMonth) {
        const int first = DayToSerial(today.month, 1, today.year);
        // Whole weeks since the month's first day count occurrences from 0: the 15th gives (15 -
        // 1) / 7 = 2, the third such weekday, matched by BackupSequence 2.
        return (daySerial - first) / 7 == backupSequence;
      }
      const int last = DayToSerial(today.month, DaysInMonth(today.month, today.year), today.year);
      // The month's last such weekday is the one within its final seven days.
      return daySerial > last - 7;
    }
  }
  // A schedule type outside the enum is never a reminder day.
  return false;
}

ReminderAnswer CheckBackupReminder(const Settings& settings, const std::string& iniPath,
                                   const Clock& clock, Messages& messages) {
  if (!settings.EnableBackup) return ReminderAnswer::NotShown;
  const std::string today = SystemDateText(clock);
  if (IniGet(iniPath, kBackupSection, kLastReminderKey, "") == today)
    return ReminderAnswer::NotShown;
  if (!IsReminderDay(TodaySerial(clock), settings.BackupType, settings.BackupDOW,
                     settings.BackupSequence))
    return ReminderAnswer::NotShown;

  MarkupArgs a;
  a.parent = messages.CurrentForm();
  a.title = "Backup Reminder!";
  a.message = "This is a reminder to back up your work!{f10,t4}";
  a.detail = "Making a backup protects you against data loss.{f7}";
  a.buttons = "*{G,f7}|&Backup Now|&Remind Me Later|&Stop Reminding Me";
  a.preset = 1;
  a.style = "C";
  // The result is made absolute, so a negative result picks the same button as a positive one.
  switch (std::abs(messages.MarkupMsgBox(a))) {
    case kBackupNowButton:
      IniPut(iniPath, kBackupSection, kLastReminderKey, today);
      return ReminderAnswer::BackupNow;
    case kStopRemindingButton:
      IniPut(iniPath, kBackupSection, kLastReminderKey, today);
      return ReminderAnswer::Stopped;
    default: return ReminderAnswer::RemindLater;
  }
}

}  // namespace vt
