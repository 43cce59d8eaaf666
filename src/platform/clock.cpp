#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace vuvi {

int Clock::MillisecondsToNextMinute() {
  DateTime t = Now();
  int ms = (59 - t.Second) * 1000 + (1000 - t.Millisecond);
  return ms < 1 ? 1 : ms;
}

DateTime SystemClock::Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  DateTime t;
  t.Year = local.tm_year + 1900;
  t.Month = local.tm_mon + 1;
  t.Day = local.tm_mday;
  t.Hour = local.tm_hour;
  t.Minute = local.tm_min;
  t.Second = local.tm_sec;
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
  std::tm t{};
  t.tm_year = now_.Year - 1900;
  t.tm_mon = now_.Month - 1;
  t.tm_mday = now_.Day;
  t.tm_hour = now_.Hour;
  t.tm_min = now_.Minute;
  t.tm_sec = now_.Second;
  int64_t total_ms = now_.Millisecond + ms;
  t.tm_sec += static_cast<int>(total_ms / 1000);
  std::time_t secs = timegm(&t);
  std::tm out{};
  gmtime_r(&secs, &out);
  now_.Year = out.tm_year + 1900;
  now_.Month = out.tm_mon + 1;
  now_.Day = out.tm_mday;
  now_.Hour = out.tm_hour;
  now_.Minute = out.tm_min;
  now_.Second = out.tm_sec;
  now_.Millisecond = static_cast<int>(total_ms % 1000);
}

}  // namespace vuvi

#include <ctime>

namespace vuvi {

namespace {

std::string IsoText(const std::tm& local) {
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string iso = text;
  // strftime gives +0100; ISO 8601's extended form writes +01:00.
  if (iso.size() < 5) return iso;
  return iso.substr(0, iso.size() - 2) + ":" + iso.substr(iso.size() - 2);
}

}  // namespace

std::string IsoLocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return IsoText(local);
}

std::string IsoLocalTime(const DateTime& time) {
  std::tm local{};
  local.tm_year = time.Year - 1900;
  local.tm_mon = time.Month - 1;
  local.tm_mday = time.Day;
  local.tm_hour = time.Hour;
  local.tm_min = time.Minute;
  local.tm_sec = time.Second;
  local.tm_isdst = -1;
  // mktime finds the zone's offset at that time and fills tm_gmtoff for %z.
  std::tm copy = local;
  if (std::mktime(&copy) != static_cast<std::time_t>(-1)) local = copy;
  return IsoText(local);
}

}  // namespace vuvi
