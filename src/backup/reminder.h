#pragma once
// The reminder to back up: daily, on one weekday a week, or on the first .. fourth or last
// given weekday of each month; at most one answered reminder a day.
#include <string>

#include "core/clock.h"
#include "core/messages.h"
#include "core/settings.h"

namespace vt {

inline constexpr const char* kLastReminderKey = "LastReminder";

enum class BackupSchedule : int { Daily = 0, Weekly = 1, Monthly = 2 };
constexpr int kLastWeekdayOfMonth = 4;  // "BackupSequence" 4: the month's last such weekday

// DaySerial weekday: 0 Monday .. 6 Sunday.
int WeekdayOf(int daySerial);

// Whether the day is a reminder day for the schedule (type, weekday and sequence as the
// settings hold them).
bool IsReminderDay(int daySerial, int backupType, int backupDow, int backupSequence);

enum class ReminderAnswer {
  NotShown,     // not enabled, not a reminder day, or already answered today
  BackupNow,    // "&Backup Now": the caller opens the backup form on its backup page
  RemindLater,  // "&Remind Me Later" or the box closed: asked again at the next start
  Stopped,      // "&Stop Reminding Me": nothing more today
};

// Runs the check with the loaded settings (nothing is shown unless EnableBackup is on),
// "LastReminder" from the settings file at iniPath and today from clock.
ReminderAnswer CheckBackupReminder(const Settings& settings, const std::string& iniPath,
                                   const Clock& clock, Messages& messages);

}  // namespace vt
