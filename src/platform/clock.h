#pragma once
// Date, time and pauses. Tests use a FixedClock so that nothing ever sleeps.

#include <cstdint>

namespace vuvi {

struct DateTime {
  int Year = 1992;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  virtual void Pause(int ms) = 0;
  // Milliseconds on a scale that only moves forward (not the wall clock): for deadlines.
  virtual int64_t SteadyMs() = 0;
  // Milliseconds from now until the next whole minute (at least 1).
  int MillisecondsToNextMinute();
};

class SystemClock : public Clock {
 public:
  DateTime Now() override;
  int64_t SteadyMs() override;
  void Pause(int ms) override;
};

// A clock that stands still unless told to move; Pause advances it instead of sleeping.
class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime now = {}) : now_(now) {}
  DateTime Now() override { return now_; }
  // Moves with Advance and Pause only; Set changes the date and time, not this scale.
  int64_t SteadyMs() override { return steady_ms_; }
  void Pause(int ms) override;
  void Set(DateTime now) { now_ = now; }
  void Advance(int64_t ms);
  int64_t TotalPausedMs() const { return paused_ms_; }

 private:
  DateTime now_;
  int64_t paused_ms_ = 0;
  int64_t steady_ms_ = 0;
};

}  // namespace vuvi

#include <ctime>
#include <string>

namespace vuvi {

// The wall clock's local time now as ISO 8601 with its offset: 2026-03-04T17:05:09+01:00.
std::string IsoLocalNow();
// A local date and time (a Clock's) the same way, with the local zone's offset at that time.
std::string IsoLocalTime(const DateTime& time);

// The same texts for a run of them (one per journal entry): the zone's offset is looked up
// (localtime_r, mktime) once per minute, which is as often as any zone's offset can change;
// within that minute only the seconds are written anew.
class IsoTimeTexts {
 public:
  std::string Now();
  std::string Of(const DateTime& time);

 private:
  // "2026-03-04T17:05:" and "+01:00" of one minute.
  struct Minute {
    std::string Prefix;
    std::string Offset;
    std::string With(int second) const;
  };
  std::time_t wall_minute_ = -1;  // the wall clock's minute (seconds / 60) that wall_ is for
  Minute wall_;
  DateTime local_minute_{};  // the local minute that local_ is for (Second 0)
  bool local_known_ = false;
  Minute local_;
};

}  // namespace vuvi
