#pragma once
// The agenda of follow-ups: the days of a month or week grid, the clients due on each day, the
// keyboard's way around the grid and the dates a follow-up is snoozed to. Plain logic; the form
// (agenda_form.h) shows what this computes and passes on what the user does.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/activity_store.h"
#include "core/client_store.h"

namespace vt::agenda {

enum class View { Month, Week };

inline constexpr int kDaysPerWeek = 7;
inline constexpr int kMonthWeeks = 6;  // a month grid always has six rows, so it never jumps
// Clients a day shows before "+n more".
inline constexpr int kMonthItems = 3;
inline constexpr int kWeekItems = 24;

// Day of the week of a DaySerial: 0 Monday ... 6 Sunday.
int Weekday(int day);
// The first day of the week as the user's locale has it (0 Monday ... 6 Sunday); Monday when
// the locale says nothing (the C locale).
int LocaleFirstWeekday();

// The days a view shows around `anchor`, first to last: for a month the whole weeks that hold
// the anchor's month (six of them), for a week the seven days of the anchor's week.
std::vector<int> GridDays(View view, int anchor, int firstWeekday);
// The anchor one period before (direction -1) or after (+1): a week or a month on, the day of
// the month kept where the month has it.
int StepPeriod(View view, int anchor, int direction);
// "December 2026", or "Week of 14 December 2026".
std::string PeriodTitle(View view, int anchor, int firstWeekday);
// "Monday 14 December", and the short "Mon" of a grid's column header.
std::string LongDayName(int day);
std::string ShortWeekdayName(int weekday);
std::string MonthName(int month);

struct DayItem {
  int recNum = 0;
  std::string client, action;
  std::string Text() const;  // "Client: action", or the name alone
};

struct DayCell {
  int day = 0;
  bool inPeriod = true;  // false for the days of the neighbouring months in a month grid
  bool today = false;
  bool pastDue = false;        // a day before today with follow-ups on it
  std::vector<DayItem> shown;  // at most the view's limit
  int more = 0;                // clients beyond them ("+n more")
  int Total() const { return static_cast<int>(shown.size()) + more; }
  std::string Heading() const;         // the day of the month
  std::string MoreText() const;        // "+2 more", "" for none
  std::string AccessibleName() const;  // "Tuesday 15 December: 3 follow-ups, 3 past due"
};

// Which clients are shown: all of them, or those a filter keeps (the main list's quick find, and
// any later filter), asked by RecNum.
using Keep = std::function<bool(int recNum)>;

// The cells of `days`, with the entries (FollowUpEntry, in any order of days) that fall on them
// and that keep lets through, in the order given; at most `limit` shown per day.
std::vector<DayCell> BuildCells(const std::vector<int>& days, int periodMonth,
                                const std::vector<FollowUpEntry>& entries, int today, int limit,
                                const Keep& keep = nullptr);
// The entries of the days from first to last (one query over the range); false when it fails.
bool LoadEntries(ClientStore& store, int first, int last, std::vector<FollowUpEntry>& out);

// ---- snoozing
// Tomorrow, the first day of next week (after today), and the same day of next month (its last
// day when it has fewer days).
int SnoozeTomorrow(int today);
int SnoozeNextWeek(int today, int firstWeekday);
int SnoozeNextMonth(int today);

// ---- the keyboard
// Where the focus is: a cell, and in it a client (-1: the day itself; shown.size(): its
// "+n more"). While a client is carried, target is the cell it would be put down on.
struct Cursor {
  int cell = 0;
  int item = -1;
  bool carrying = false;
  int target = -1;
};

enum class KeyAction {
  None,      // the key is not the grid's
  Moved,     // the focus or the target moved
  Open,      // open the client in focus
  OpenDay,   // open the list of the day in focus ("+n more")
  PickedUp,  // the client in focus is carried
  Drop,      // put the carried client down on the target
  Cancel     // the carried client is put back
};

// The key codes the grid answers (those of the toolkit's key events).
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;

// Left and Right move a day, Up and Down a client within the day and then a week; Enter opens,
// Space picks the client up. While carrying, the arrows move the target (a day, a week), Enter
// puts the client down and Escape puts it back.
KeyAction OnKey(Cursor& cursor, int code, const std::vector<DayCell>& cells);

// ---- the Monday charts
struct Series {
  std::string name;
  std::vector<double> values;
};
struct ChartSeries {
  std::vector<std::string> labels;
  std::vector<Series> series;
};
// Follow-ups due per day over `days` days from today, the past-due ones as the first bar.
ChartSeries DueChart(const std::vector<FollowUpEntry>& entries, int today, int days);
// The first moment (UTC seconds) of each of the last `weeks` weeks in local time, oldest first,
// the current week last.
std::vector<int64_t> WeekStarts(int today, int firstWeekday, int weeks);
// Contacts per week by kind (call, meeting, e-mail, note), one series each.
ChartSeries ContactsChart(const std::vector<std::pair<int64_t, ActivityKind>>& contacts,
                          const std::vector<int64_t>& weekStarts);
// Days without contact the chart counts.
inline constexpr int kQuietDays[] = {30, 60, 90};
// Clients not contacted for at least each of kQuietDays (a client never contacted counts in
// each), and the label of each bar ("30+ days").
ChartSeries QuietChart(const std::vector<int64_t>& lastContacts, int64_t now);
bool QuietFor(int64_t lastContact, int64_t now, int days);

}  // namespace vt::agenda
