#pragma once
// The follow-up reminders: when the program tells the user about follow-ups that are due, and
// what it says. The desktop notification itself goes through DesktopNotifier, which the Qt
// layer implements over D-Bus and tests replace.
#include <functional>
#include <string>

#include "core/client_store.h"
#include "core/clock.h"
#include "gui/platform.h"

namespace vt {

// Follow-ups due today and past due (follow-up on, a date before today).
struct DueCounts {
  int today = 0;
  int pastDue = 0;
  int total() const { return today + pastDue; }
  bool operator==(const DueCounts&) const = default;
};
DueCounts CountDue(ClientStore& store, int today);

// The notification for counts (nothing to say when total() is 0).
Notice ReminderNotice(const DueCounts& counts);

// When to remind: at the first check (start-up), whenever the day has changed since the last
// reminder, and once the time of day set (minutes after midnight, -1 for none) is reached on a
// day whose reminder came earlier than that time.
class ReminderSchedule {
 public:
  // Whether a reminder is due at now; when it is, it counts as given.
  bool Due(const LocalTime& now, int reminderMinute);

 private:
  bool started_ = false;
  int lastDay_ = 0;     // DaySerial of the last reminder
  int lastMinute_ = 0;  // minute of the day of the last reminder
};

}  // namespace vt
