/*
 * Computes the agenda's calendar data from day serials: which days a month or week grid shows, the
 * cells with the follow-ups due on them, the keyboard cursor's moves, snooze dates and the series
 * of the three charts. Days are plain ints counted from a Monday, so a weekday is a remainder by
 * seven and WeekStart steps back to the locale's first weekday, while month arithmetic goes
 * through SerialToDay and DayToSerial. No function keeps state between calls: the form passes in
 * the cursor and the cells it got from BuildCells and keeps what comes back.
 */
#include "agenda/agenda.h"

#include <langinfo.h>
#include <locale.h>  // NOLINT(modernize-deprecated-headers): newlocale is POSIX, not in <clocale>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "core/clock.h"
#include "core/day_serial.h"

namespace vt::agenda {

namespace {

constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
constexpr std::array<const char*, kDaysPerWeek> kWeekdays = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr int kShortWeekday = 3;
constexpr int64_t kSecondsPerDay = 86400;

// The first day of the week that holds day.
int WeekStart(int day, int firstWeekday) {
  // Steps back by how far day's weekday lies after firstWeekday; the +7 keeps the remainder
  // non-negative. Example: a Wednesday (2) with weeks starting on Sunday (6) gives (2 − 6 + 7) % 7
  // = 3, so the Sunday three days earlier.
  return day - (Weekday(day) - firstWeekday + kDaysPerWeek) % kDaysPerWeek;
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int Weekday(int day) { return day % kDaysPerWeek; }  // day 0 of the serials was a Monday

int LocaleFirstWeekday() {
  // glibc says which weekday starts the week as a count from the day its week starts on.
  locale_t loc = newlocale(LC_TIME_MASK, "", nullptr);
  // When the user's locale cannot be built, Monday is used.
  if (loc == nullptr) return 0;
  int first = 0;
  const char* name = nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), loc);
  // Plain C and POSIX locales, including names such as "C.UTF-8", are left at Monday without
  // asking for week data.
  const bool plain = name == nullptr || std::strcmp(name, "C") == 0 ||
                     std::strcmp(name, "POSIX") == 0 || std::strncmp(name, "C.", 2) == 0;
  if (!plain) {
    const char* firstDay = nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, loc);
    // The week's base day: a number YYYYMMDD, 19971130 (a Sunday) in every glibc locale.
    const auto base = static_cast<unsigned>(
        reinterpret_cast<uintptr_t>(nl_langinfo_l(_NL_TIME_WEEK_1STDAY, loc)));  // NOLINT
    const int baseDay = DayToSerial(static_cast<int>(base / 100 % 100),
                                    static_cast<int>(base % 100), static_cast<int>(base / 10000));
    // firstDay counts from 1 at the base day, so base + firstDay − 1 is a day with the week's
    // first weekday; a value outside 1..7 or a base day that does not convert leaves Monday.
    if (firstDay != nullptr && firstDay[0] >= 1 && firstDay[0] <= kDaysPerWeek && baseDay > 0)
      first = Weekday(baseDay + firstDay[0] - 1);
  }
  freelocale(loc);
  return first;
}

std::vector<int> GridDays(View view, int anchor, int firstWeekday) {
  int first = WeekStart(anchor, firstWeekday);
  int count = kDaysPerWeek;
  if (view == View::Month) {
    const CalendarDate d = SerialToDay(anchor);
    // A month grid starts at the week start of the month's first day and runs 42 days, so it holds
    // the whole month plus days of the months either side.
    first = WeekStart(DayToSerial(d.month, 1, d.year), firstWeekday);
    count = kDaysPerWeek * kMonthWeeks;
  }
  std::vector<int> days(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) days[static_cast<size_t>(i)] = first + i;
  return days;
}

int StepPeriod(View view, int anchor, int direction) {
  if (view == View::Week) return anchor + direction * kDaysPerWeek;
  // A month step keeps the day of the month where it can and clamps it otherwise. Example: 31
  // January plus one month is 28 February, or 29 in a leap year.
  const CalendarDate d = SerialToDay(anchor);
  int month = d.month + direction;
  int year = d.year;
  if (month < 1) {
    month = 12;
    --year;
  } else if (month > 12) {
    month = 1;
    ++year;
  }
  return DayToSerial(month, std::min(d.day, DaysInMonth(month, year)), year);
}

std::string MonthName(int month) {
  // Any number outside 1..12 gives an empty name instead of an out-of-range access.
  return month >= 1 && month <= 12 ? kMonths.at(static_cast<size_t>(month - 1)) : "";
}

std::string LongDayName(int day) {
  const CalendarDate d = SerialToDay(day);
  return std::string(kWeekdays.at(static_cast<size_t>(Weekday(day)))) + " " +
         std::to_string(d.day) + " " + MonthName(d.month);
}

std::string ShortWeekdayName(int weekday) {
  // The remainder lets callers pass firstWeekday plus a column offset of up to 12; the name is cut
  // to its first three letters.
  return std::string(kWeekdays.at(static_cast<size_t>(weekday % kDaysPerWeek)), kShortWeekday);
}

std::string PeriodTitle(View view, int anchor, int firstWeekday) {
  if (view == View::Month) {
    const CalendarDate d = SerialToDay(anchor);
    return MonthName(d.month) + " " + std::to_string(d.year);
  }
  const CalendarDate d = SerialToDay(WeekStart(anchor, firstWeekday));
  return "Week of " + std::to_string(d.day) + " " + MonthName(d.month) + " " +
         std::to_string(d.year);
}

std::string DayItem::Text() const { return action.empty() ? client : client + ": " + action; }

std::string DayCell::Heading() const { return std::to_string(SerialToDay(day).day); }

std::string DayCell::MoreText() const {
  return more > 0 ? "+" + std::to_string(more) + " more" : std::string();
}

std::string DayCell::AccessibleName() const {
  std::string name = LongDayName(day);
  if (today) name += ", today";
  const int total = Total();
  // A day with no follow-ups gets a name without counts; past due is only named when pastDue is
  // set, and then all of the day's follow-ups count as past due.
  if (total == 0) return name + ": no follow-ups";
  name += ": " + Plural(total, "follow-up", "follow-ups");
  if (pastDue) name += ", " + std::to_string(total) + " past due";
  return name;
}

std::vector<DayCell> BuildCells(const std::vector<int>& days, int periodMonth,
                                const std::vector<FollowUpEntry>& entries, int today, int limit,
                                const Keep& keep) {
  std::vector<DayCell> cells;
  cells.reserve(days.size());
  // byDay maps a day serial to its index in cells, so each entry finds its cell in one lookup
  // whatever order the entries come in.
  std::unordered_map<int, size_t> byDay;
  for (int day : days) {
    DayCell c;
    c.day = day;
    c.inPeriod = periodMonth == 0 || SerialToDay(day).month == periodMonth;
    c.today = day == today;
    byDay[day] = cells.size();
    cells.push_back(std::move(c));
  }
  for (const FollowUpEntry& e : entries) {
    auto it = byDay.find(e.day);
    // Entries on days outside the grid, and clients the filter rejects, are dropped; without a
    // filter every client is kept.
    if (it == byDay.end() || (keep && !keep(e.recNum))) continue;
    DayCell& c = cells[it->second];
    // The first limit entries of a day, in the order given, are shown; the rest only raise the "+n
    // more" count.
    if (static_cast<int>(c.shown.size()) < limit)
      c.shown.push_back({e.recNum, e.client, e.action});
    else
      ++c.more;
  }
  // Set after all entries are placed so that it sees the day's full total, hidden clients
  // included.
  for (DayCell& c : cells) c.pastDue = c.Total() > 0 && IsPastDue(c.day, today);
  return cells;
}

bool LoadEntries(ClientStore& store, int first, int last, std::vector<FollowUpEntry>& out) {
  out.clear();
  const bool ok =
      store.ForEachFollowUpIn(first, last, [&](const FollowUpEntry& e) { out.push_back(e); });
  // On failure the partly filled list is emptied, so a caller that goes on shows empty days rather
  // than half a range.
  if (!ok) out.clear();
  return ok;
}

int SnoozeTomorrow(int today) { return today + 1; }

int SnoozeNextWeek(int today, int firstWeekday) {
  // The start of today's week is never after today, so adding a week always lands after today.
  // Example: today a Thursday with Monday weeks gives the coming Monday.
  return WeekStart(today, firstWeekday) + kDaysPerWeek;
}

int SnoozeNextMonth(int today) { return StepPeriod(View::Month, today, 1); }

KeyAction OnKey(Cursor& cursor, int code, const std::vector<DayCell>& cells) {
  const int count = static_cast<int>(cells.size());
  if (count == 0) return KeyAction::None;
  // last is the cursor's highest position in a cell: the last client, or one past it when the cell
  // has a "+n more" entry; first is 0, or -1 (the day itself) when the cell has no position at
  // all. Example: two clients and no more gives 0..1; two clients and three more gives 0..2.
  auto clamp = [count](int cell) { return std::clamp(cell, 0, count - 1); };
  // The positions of a cell: its clients, then its "+n more".
  auto last = [&](int cell) {
    const DayCell& c = cells[static_cast<size_t>(cell)];
    return static_cast<int>(c.shown.size()) - (c.more > 0 ? 0 : 1);
  };
  auto first = [&](int cell) { return last(cell) >= 0 ? 0 : -1; };
  // While carrying, only the target moves, clamped to the grid, and the cursor's own cell stays
  // where the client was picked up.
  if (cursor.carrying) {
    int step = 0;
    switch (code) {
      case kKeyLeft: step = -1; break;
      case kKeyRight: step = 1; break;
      case kKeyUp: step = -kDaysPerWeek; break;
      case kKeyDown: step = kDaysPerWeek; break;
      case kKeyEnter: cursor.carrying = false; return KeyAction::Drop;
      case kKeyEscape:
        cursor.carrying = false;
        cursor.target = -1;
        return KeyAction::Cancel;
      default: return KeyAction::None;
    }
    // Clamping stops a move past the grid's first or last cell at that cell instead of wrapping.
    cursor.target = clamp(cursor.target + step);
    return KeyAction::Moved;
  }
  // Keeps a stale cell index from reaching past a grid that has shrunk.
  cursor.cell = clamp(cursor.cell);
  const DayCell& here = cells[static_cast<size_t>(cursor.cell)];
  const int shown = static_cast<int>(here.shown.size());
  switch (code) {
    case kKeyLeft:
    case kKeyRight:
      // A move sideways lands on the first position of the new day.
      cursor.cell = clamp(cursor.cell + (code == kKeyLeft ? -1 : 1));
      cursor.item = first(cursor.cell);
      return KeyAction::Moved;
    case kKeyUp:
      // Up walks the clients of the day and then goes to the last position of the same weekday a
      // week before; in the top row it stays where it is.
      if (cursor.item > 0) {
        --cursor.item;
      } else if (cursor.cell - kDaysPerWeek >= 0) {
        cursor.cell -= kDaysPerWeek;
        cursor.item = last(cursor.cell);
      }
      return KeyAction::Moved;
    case kKeyDown:
      if (cursor.item < last(cursor.cell)) {
        ++cursor.item;
      } else if (cursor.cell + kDaysPerWeek < count) {
        cursor.cell += kDaysPerWeek;
        cursor.item = first(cursor.cell);
      }
      return KeyAction::Moved;
    case kKeyEnter:
      // Enter on a client opens it; on the day or its "+n more" it opens the day's list, but only
      // when the day holds follow-ups.
      if (cursor.item >= 0 && cursor.item < shown) return KeyAction::Open;
      if (here.Total() > 0) return KeyAction::OpenDay;
      return KeyAction::None;
    case kKeySpace:
      // Only a shown client can be picked up, not the day itself nor its "+n more".
      if (cursor.item < 0 || cursor.item >= shown) return KeyAction::None;
      cursor.carrying = true;
      cursor.target = cursor.cell;
      return KeyAction::PickedUp;
    default: return KeyAction::None;
  }
}

ChartSeries DueChart(const std::vector<FollowUpEntry>& entries, int today, int days) {
  ChartSeries chart;
  chart.labels.emplace_back("Past due");
  for (int i = 0; i < days; ++i) {
    const int day = today + i;
    chart.labels.push_back(ShortWeekdayName(Weekday(day)) + " " +
                           std::to_string(SerialToDay(day).day));
  }
  // One value for each day plus the past-due bar in front. Example: today 100 and days 28: an
  // entry on day 103 adds to value 4, one on day 95 to value 0, and one on day 128 or later is
  // left out.
  Series due{"Follow-ups", std::vector<double>(static_cast<size_t>(days) + 1, 0.0)};
  for (const FollowUpEntry& e : entries) {
    if (e.day < today)
      due.values[0] += 1;
    else if (e.day < today + days)
      due.values[static_cast<size_t>(e.day - today) + 1] += 1;
  }
  chart.series.push_back(std::move(due));
  return chart;
}

std::vector<int64_t> WeekStarts(int today, int firstWeekday, int weeks) {
  std::vector<int64_t> starts;
  const int current = WeekStart(today, firstWeekday);
  // w runs down from weeks − 1, so the list starts with the oldest week and ends with the current
  // one.
  for (int w = weeks - 1; w >= 0; --w) {
    const CalendarDate d = SerialToDay(current - w * kDaysPerWeek);
    // Each start is local midnight of the week's first day, turned into UTC seconds.
    starts.push_back(UtcSeconds(LocalTime{d.year, d.month, d.day, 0, 0, 0}));
  }
  return starts;
}

ChartSeries ContactsChart(const std::vector<std::pair<int64_t, ActivityKind>>& contacts,
                          const std::vector<int64_t>& weekStarts) {
  ChartSeries chart;
  for (int64_t start : weekStarts) {
    const LocalTime t = LocalFromUtc(start);
    chart.labels.push_back(std::to_string(t.day) + " " + MonthName(t.month).substr(0, 3));
  }
  // One series per logged kind, in the order of kLoggedKinds, each with a zero for every week.
  for (ActivityKind kind : kLoggedKinds)
    chart.series.push_back({KindCaption(kind), std::vector<double>(weekStarts.size(), 0.0)});
  if (weekStarts.empty()) return chart;
  for (const auto& [at, kind] : contacts) {
    // upper_bound minus one is the last week starting at or before the contact, so contacts from
    // the current week onward count in the last bar; contacts before the first week and kinds
    // outside kLoggedKinds are skipped.
    if (at < weekStarts.front()) continue;
    const auto week =
        std::upper_bound(weekStarts.begin(), weekStarts.end(), at) - weekStarts.begin() - 1;
    const auto* k = std::find(std::begin(kLoggedKinds), std::end(kLoggedKinds), kind);
    if (k == std::end(kLoggedKinds)) continue;
    chart.series[static_cast<size_t>(k - std::begin(kLoggedKinds))]
        .values[static_cast<size_t>(week)] += 1;
  }
  return chart;
}

bool QuietFor(int64_t lastContact, int64_t now, int days) {
  // A last contact of 0 or below stands for a client never contacted, who counts as quiet for any
  // number of days. The product is taken in 64 bits: 30 days is 2,592,000 seconds.
  return lastContact <= 0 || now - lastContact >= days * kSecondsPerDay;
}

ChartSeries QuietChart(const std::vector<int64_t>& lastContacts, int64_t now) {
  ChartSeries chart;
  Series quiet{"Clients", {}};
  // The bars overlap: a client quiet for 95 days counts in the 30, 60 and 90 day bars alike.
  for (int days : kQuietDays) {
    chart.labels.push_back(std::to_string(days) + "+ days");
    quiet.values.push_back(
        static_cast<double>(std::count_if(lastContacts.begin(), lastContacts.end(),
                                          [&](int64_t at) { return QuietFor(at, now, days); })));
  }
  chart.series.push_back(std::move(quiet));
  return chart;
}

}  // namespace vt::agenda
