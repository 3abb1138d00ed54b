#pragma once
// The "Calendar" page of the options dialog: the calendar file kept up to date and the
// follow-up reminders. It edits a working copy of the "Calendar" settings that only the
// dialog's Save writes.
#include <string>

#include "calendar/calendar_settings.h"
#include "gui/toolkit.h"

namespace vt {

class Program;

class CalendarOptionsPage {
 public:
  static constexpr int kFrame = 300, kKeepFeed = 305, kFeedPath = 310, kBrowse = 315,
                       kReminders = 320, kTimeLabel = 325, kReminderTime = 330, kFeedNote = 335;
  static constexpr const char* kPageName = "Calendar";
  static constexpr const char* kNoSetTime = "No set time";

  explicit CalendarOptionsPage(Program& program) : p_(program) {}

  // Adds the page's controls on layer of form, inside the page frame pageRect.
  void Design(const std::string& form, int layer, CellRect pageRect);
  // Fills the controls from the settings file.
  void Load(const std::string& form);
  bool Owns(int id) const { return id >= kFrame && id <= kFeedNote; }
  // Enter moves on like Tab, and Escape does not close the dialog, from these controls.
  bool TakesEnterAsTab(int id) const;
  // An event of one of the page's controls; true when it changed the working copy.
  bool Events(const std::string& form, int id, Event code, int value);
  // Writes the working copy and puts it into effect.
  void Save();

  const CalendarSettings& working() const { return working_; }

 private:
  void ShowEnabled(const std::string& form);
  void ShowFeedPath(const std::string& form);

  Program& p_;
  CalendarSettings working_;
};

}  // namespace vt
