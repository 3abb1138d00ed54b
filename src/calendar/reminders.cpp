#include "calendar/reminders.h"

#include <vector>

#include "core/day_serial.h"
#include "core/text_util.h"
#include "followup/followup_scan.h"

namespace vt {

DueCounts CountDue(ClientStore& store, int today) {
  DueCounts counts;
  for (int32_t hit : FindFollowUps(store, 1, today, today)) {
    if (hit < 0) {
      ++counts.pastDue;
    } else {
      ++counts.today;
    }
  }
  return counts;
}

Notice ReminderNotice(const DueCounts& counts) {
  Notice n;
  n.summary = "Ventaro: " + Counted(counts.total(), "follow-up", "follow-ups") + " to make";
  n.body = Counted(counts.today, "follow-up", "follow-ups") + " due today, " +
           std::to_string(counts.pastDue) + " past due.";
  n.actionLabel = "Show Follow-ups";
  return n;
}

bool ReminderSchedule::Due(const LocalTime& now, int reminderMinute) {
  const int today = DayToSerial(now.month, now.day, now.year);
  const int minute = now.hour * 60 + now.minute;
  bool due = false;
  if (!started_ || today != lastDay_) {
    due = true;  // start-up, or a new day (or a clock set back to another day)
  } else if (reminderMinute >= 0 && minute >= reminderMinute && lastMinute_ < reminderMinute) {
    due = true;  // the time of day reached, and today's reminder came before it
  }
  if (due) {
    started_ = true;
    lastDay_ = today;
    lastMinute_ = minute;
  }
  return due;
}

}  // namespace vt
