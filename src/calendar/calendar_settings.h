#pragma once
// The choices of the follow-up calendar and the reminders, kept in the "Calendar" section of
// VT3.ini.
#include <string>
#include <string_view>

namespace vt {

inline constexpr const char* kCalendarSection = "Calendar";

struct CalendarSettings {
  bool KeepFeed = false;     // "KeepFeed": rewrite the calendar file after every change
  std::string FeedPath;      // "FeedPath": "" for the default file (DefaultFeedPath)
  bool Reminders = true;     // "Reminders": desktop notifications of follow-ups due
  int ReminderMinute = 540;  // "ReminderTime" as hh:mm, minutes after midnight; -1 for none
  std::string ExportFolder;  // "ExportFolder": where the last export went
  bool operator==(const CalendarSettings&) const = default;
};

CalendarSettings LoadCalendarSettings(const std::string& iniPath);
// Writes the option keys (not ExportFolder); false when the file could not be written.
bool SaveCalendarSettings(const std::string& iniPath, const CalendarSettings& settings);

// "9:05", "09:05" and "21:30" give minutes after midnight; anything else (and "") gives -1.
int ParseTimeOfDay(std::string_view text);
// Minutes after midnight as "hh:mm"; "" for -1.
std::string TimeOfDayText(int minutes);

}  // namespace vt
