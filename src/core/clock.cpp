/*
 * Reads the local time and converts between local calendar fields and seconds since the epoch
 * through the C library, adding or removing the library's offsets (years counted from 1900, months
 * from 0) in each direction.
 */
#include "core/clock.h"

#include <ctime>

namespace vt {

LocalTime SystemClock::Now() const {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  LocalTime t;
  // When the conversion fails, the default LocalTime, 2000-01-01 00:00:00, comes back.
  if (localtime_r(&now, &tm) == nullptr) return t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}

int64_t UtcSeconds(const LocalTime& local) {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;  // the zone decides whether summer time applies
  return static_cast<int64_t>(std::mktime(&tm));
}

LocalTime LocalFromUtc(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace vt
