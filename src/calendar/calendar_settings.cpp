/*
 * Reads and writes the "Calendar" section of the settings file, and converts the reminder time
 * between "hh:mm" text and minutes after midnight. Loading starts from a default CalendarSettings,
 * so each key that is absent keeps the struct's default. Saving writes four keys but not
 * ExportFolder, which is only read here.
 */
#include "calendar/calendar_settings.h"

#include <cstdio>

#include "core/ini_file.h"
#include "core/text_util.h"

namespace vt {

namespace {

constexpr const char* kKeepFeedKey = "KeepFeed";
constexpr const char* kFeedPathKey = "FeedPath";
constexpr const char* kRemindersKey = "Reminders";
constexpr const char* kReminderTimeKey = "ReminderTime";
constexpr const char* kExportFolderKey = "ExportFolder";

// The default goes to IniGet as "1" or "0", and a key that is present but empty also falls back to
// def; any other text is decided by LowBit.
bool ReadFlag(const std::string& iniPath, const char* key, bool def) {
  const std::string text = IniGet(iniPath, kCalendarSection, key, def ? "1" : "0");
  return text.empty() ? def : LowBit(text);
}

}  // namespace

CalendarSettings LoadCalendarSettings(const std::string& iniPath) {
  CalendarSettings s;
  s.KeepFeed = ReadFlag(iniPath, kKeepFeedKey, s.KeepFeed);
  s.FeedPath = IniGet(iniPath, kCalendarSection, kFeedPathKey, "");
  s.Reminders = ReadFlag(iniPath, kRemindersKey, s.Reminders);
  // A missing key falls back to the default 540 written as "09:00", which parses back to 540. Text
  // that does not parse, including "", gives -1: no set time.
  s.ReminderMinute = ParseTimeOfDay(
      IniGet(iniPath, kCalendarSection, kReminderTimeKey, TimeOfDayText(s.ReminderMinute)));
  s.ExportFolder = IniGet(iniPath, kCalendarSection, kExportFolderKey, "");
  return s;
}

bool SaveCalendarSettings(const std::string& iniPath, const CalendarSettings& s) {
  bool ok = IniPut(iniPath, kCalendarSection, kKeepFeedKey, s.KeepFeed ? "1" : "0");
  // IniPut comes before "&& ok", so every key is still written after an earlier write failed; ok
  // only records that one failed.
  ok = IniPut(iniPath, kCalendarSection, kFeedPathKey, s.FeedPath) && ok;
  ok = IniPut(iniPath, kCalendarSection, kRemindersKey, s.Reminders ? "1" : "0") && ok;
  ok = IniPut(iniPath, kCalendarSection, kReminderTimeKey, TimeOfDayText(s.ReminderMinute)) && ok;
  return ok;
}

int ParseTimeOfDay(std::string_view text) {
  const std::string t = Trim(text);
  const std::size_t colon = t.find(':');
  // The colon must be at index 1 or 2, with exactly two characters after it: "9:05" has colon 1
  // and size 4, so it passes; "123:45" and ":30" give -1.
  if (colon == std::string::npos || colon == 0 || colon > 2 || t.size() != colon + 3) return -1;
  int hours = 0, minutes = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i == colon) continue;
    if (t[i] < '0' || t[i] > '9') return -1;
    // Digits before the colon build the hours and digits after it build the minutes, in base ten.
    int& part = i < colon ? hours : minutes;
    part = part * 10 + (t[i] - '0');
  }
  // "24:00" and "12:60" are rejected here; "21:30" gives 21 * 60 + 30 = 1290.
  if (hours > 23 || minutes > 59) return -1;
  return hours * 60 + minutes;
}

std::string TimeOfDayText(int minutes) {
  // -1 and any value past the day give "", which ParseTimeOfDay reads back as -1.
  if (minutes < 0 || minutes >= 24 * 60) return "";
  char buf[8];
  // 545 gives 545 / 60 = 9 and 545 % 60 = 5, written as "09:05".
  std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
  return buf;
}

}  // namespace vt
