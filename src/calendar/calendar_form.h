#pragma once
// The follow-up calendar: the export dialog "CX" (Tools, "Export Follow-ups to Calendar…"), the
// calendar file kept up to date after every change of the clients, and the reminders shown as
// desktop notifications. The iCalendar text, the file and the schedule are plain logic
// (ical_writer.h, followup_feed.h, reminders.h); this module wires them to the program.
#include <memory>
#include <string>
#include <vector>

#include "calendar/calendar_settings.h"
#include "calendar/feed_writer.h"
#include "calendar/followup_feed.h"
#include "calendar/reminders.h"
#include "core/client_store.h"
#include "core/form_names.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class CalendarForms : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kCalendar;
  static constexpr const char* kTitle = "Export Follow-ups to Calendar";
  static constexpr int kHelpContext = 520;

  // Controls of the export dialog.
  static constexpr int kAll = 100, kSelected = 105, kDays = 110, kFromPicker = 115, kToPicker = 120,
                       kToLabel = 125, kFrame = 130, kNote = 135, kExport = 140, kCancel = 145,
                       kHelp = 150;

  explicit CalendarForms(Program& program);
  ~CalendarForms() override;

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // The menu command: the export dialog over the main window, for its selection.
  void RunExport();

  // ---- the calendar file
  // The clients changed: the file is rewritten once the program gets back to its event loop.
  void ClientsChanged();
  // Has the file rewritten on the helper thread when it is kept (and a rewrite is owed, unless
  // force); a failure is told on the GUI thread once the write is done.
  void WriteFeed(bool force);
  // Blocks until the file is written (tests and benchmarks); what the write came to is told
  // at the next turn of the event loop.
  void WaitForFeed() { writer_.Wait(); }
  std::string FeedPath() const;

  // ---- reminders
  // Checks whether a reminder is due (start-up, a new day, the time of day set) and shows it.
  void Tick();
  // What a click on the notification does: the main window comes up with the scan results of
  // the follow-ups due today and past due.
  void ShowDueFollowUps();

  // The options, as the options dialog changes them.
  const CalendarSettings& settings() const { return settings_; }
  void ApplySettings(const CalendarSettings& settings);

  // The filter the dialog's choices make (after it closed: its last choices).
  FollowUpFilter ChosenFilter() const;

 private:
  void OnLoaded();
  void OnExport();
  void ShowChoices();
  int PickerDay(int id) const;
  void FeedWritten(const std::string& error);

  Program& p_;
  CalendarSettings settings_;
  ReminderSchedule schedule_;
  std::vector<int> selected_;  // RecNums selected in the main list when the dialog opened
  int choice_ = kAll;
  bool writeOwed_ = false;     // a change has not reached the file yet
  bool writePosted_ = false;   // a rewrite waits in the event loop
  bool failureShown_ = false;  // the last rewrite failed and said so
  // Dropped with the module: a notification clicked after it is gone does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Builds and writes the file on its own thread; declared after alive_, so it finishes its
  // last write before alive_ goes.
  FeedWriter writer_;
  // Every change of the clients rewrites the file (once for a burst of them); opening the store
  // counts as a change too, so the file follows the clients from the start.
  ClientStore::Subscription changes_;
};

// Registers the module, its menu command and hooks (shell/forms.cpp calls it).
void RegisterCalendar(Program& program);
// The reminder check the program's timer runs while the program is open.
void CalendarTick(Program& program);

}  // namespace vt
