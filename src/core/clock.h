#pragma once
// The program's only notion of "now". Tests replace it with a fixed clock.
#include <cstdint>

namespace vt {

struct LocalTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
};

// Local time and the seconds since 1970-01-01 00:00 UTC, through the system's time zone (summer
// time as the zone has it); -1 for a local time the zone cannot convert.
int64_t UtcSeconds(const LocalTime& local);
LocalTime LocalFromUtc(int64_t seconds);

// Reads the system's local time.
class SystemClock : public Clock {
 public:
  LocalTime Now() const override;
};

// A clock that stands still until told otherwise.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime t = {}) : t_(t) {}
  LocalTime Now() const override { return t_; }
  void Set(LocalTime t) { t_ = t; }

 private:
  LocalTime t_;
};

}  // namespace vt
