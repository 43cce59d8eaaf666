/*
 * Converts between the C library's calendar fields and DateTime, reads the system clock, and moves
 * a FixedClock forward through UTC conversions so that no zone rule shifts its fields. The ISO
 * 8601 texts come from strftime with a colon put into the offset. IsoTimeTexts keeps the text
 * before the seconds and the offset of one minute, and writes only the two second digits while
 * that minute lasts.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace vuvi {

namespace {

// The calendar fields of a time as the C library keeps them (no zone information).
std::tm TmOf(const DateTime& time) {
  std::tm t{};
  t.tm_year = time.Year - 1900;
  t.tm_mon = time.Month - 1;
  t.tm_mday = time.Day;
  t.tm_hour = time.Hour;
  t.tm_min = time.Minute;
  t.tm_sec = time.Second;
  return t;
}

// The calendar fields back; the milliseconds are the caller's.
DateTime DateTimeOf(const std::tm& t) {
  DateTime time;
  time.Year = t.tm_year + 1900;
  time.Month = t.tm_mon + 1;
  time.Day = t.tm_mday;
  time.Hour = t.tm_hour;
  time.Minute = t.tm_min;
  time.Second = t.tm_sec;
  return time;
}

}  // namespace

int Clock::MillisecondsToNextMinute() {
  DateTime t = Now();
  // Example: at second 30, millisecond 250, this gives 29 × 1000 + 750 = 29750. A Second above 59
  // can make the sum zero or less, hence the floor of 1.
  int ms = (59 - t.Second) * 1000 + (1000 - t.Millisecond);
  return ms < 1 ? 1 : ms;
}

DateTime SystemClock::Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  DateTime t = DateTimeOf(local);
  t.Millisecond =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return t;
}

int64_t SystemClock::SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::Pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void FixedClock::Pause(int ms) {
  if (ms <= 0) return;
  paused_ms_ += ms;
  Advance(ms);
}

void FixedClock::Advance(int64_t ms) {
  steady_ms_ += ms;
  std::tm t = TmOf(now_);
  // Whole seconds go into tm_sec and timegm carries any overflow into minutes, hours and days; the
  // UTC pair timegm and gmtime_r keeps daylight saving from moving the fields. Example:
  // 23:59:59.900 plus 250 gives total 1150, tm_sec 60, then 00:00:00.150 of the next day.
  int64_t total_ms = now_.Millisecond + ms;
  t.tm_sec += static_cast<int>(total_ms / 1000);
  std::time_t secs = timegm(&t);
  std::tm out{};
  gmtime_r(&secs, &out);
  now_ = DateTimeOf(out);
  now_.Millisecond = static_cast<int>(total_ms % 1000);
}

namespace {

std::string IsoText(const std::tm& local) {
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string iso = text;
  // strftime gives +0100; ISO 8601's extended form writes +01:00.
  if (iso.size() < 5) return iso;
  // Example: 17:05:09+0100 becomes 17:05:09+01:00, the colon going before the offset's last two
  // digits.
  return iso.substr(0, iso.size() - 2) + ":" + iso.substr(iso.size() - 2);
}

std::tm LocalTm(const DateTime& time) {
  std::tm local = TmOf(time);
  // With -1, mktime decides whether daylight saving applies at that time; it works on a copy, so
  // when it fails the fields stay as given.
  local.tm_isdst = -1;
  // mktime finds the zone's offset at that time and fills tm_gmtoff for %z.
  std::tm copy = local;
  if (std::mktime(&copy) != static_cast<std::time_t>(-1)) local = copy;
  return local;
}

bool SameMinute(const DateTime& a, const DateTime& b) {
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour &&
         a.Minute == b.Minute;
}

}  // namespace

std::string IsoLocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return IsoText(local);
}

std::string IsoLocalTime(const DateTime& time) {
  return IsoText(LocalTm(time));
}

std::string IsoTimeTexts::Minute::With(int second) const {
  std::string text;
  text.reserve(Prefix.size() + 2 + Offset.size());
  text += Prefix;
  text += static_cast<char>('0' + second / 10);
  text += static_cast<char>('0' + second % 10);
  text += Offset;
  return text;
}

namespace {

// The text of a minute's first second, cut where the seconds stand ("...T17:05:" "00" "+01:00").
bool SplitMinute(const std::string& iso, std::string& prefix, std::string& offset) {
  const size_t seconds = iso.find('T');
  if (seconds == std::string::npos || iso.size() < seconds + 9) return false;
  // After the T stand the seven characters HH:MM:, so the seconds are at T+7 and T+8 and the
  // offset starts at T+9. It returns true only for second 00, so the pieces belong to the minute
  // asked for.
  prefix = iso.substr(0, seconds + 7);
  offset = iso.substr(seconds + 9);
  return iso.compare(seconds + 7, 2, "00") == 0;
}

}  // namespace

std::string IsoTimeTexts::Now() {
  const std::time_t now = std::time(nullptr);
  // Negative times skip the cache and are formatted whole.
  const std::time_t minute = now >= 0 ? now / 60 : -1;
  if (minute < 0) return IsoLocalNow();
  if (minute != wall_minute_) {
    const std::time_t start = minute * 60;
    std::tm local{};
    localtime_r(&start, &local);
    if (!SplitMinute(IsoText(local), wall_.Prefix, wall_.Offset)) {
      // A text that does not split marks the cache empty, so the next call tries again.
      wall_minute_ = -1;
      return IsoLocalNow();
    }
    wall_minute_ = minute;
  }
  return wall_.With(static_cast<int>(now % 60));
}

std::string IsoTimeTexts::Of(const DateTime& time) {
  // Seconds outside 0-59 bypass the cache and are formatted whole.
  if (time.Second < 0 || time.Second > 59) return IsoLocalTime(time);
  if (!local_known_ || !SameMinute(time, local_minute_)) {
    DateTime start = time;
    start.Second = 0;
    local_known_ = SplitMinute(IsoText(LocalTm(start)), local_.Prefix, local_.Offset);
    if (!local_known_) return IsoLocalTime(time);
    local_minute_ = start;
  }
  return local_.With(time.Second);
}

}  // namespace vuvi
