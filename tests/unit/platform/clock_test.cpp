// The local time texts of journal entries: the same text whether the zone's offset is looked
// up for each time or once per minute, across minutes, hours and the zone's changes.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vuvi {
namespace {

// The process's time zone set for a block, the old one put back after it.
class InZone {
 public:
  explicit InZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~InZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  InZone(const InZone&) = delete;
  InZone& operator=(const InZone&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(IsoTimeTextsTest, TextsOfLocalTimesAreThoseOfALookUpForEachTime) {
  // Eastern Europe: summer time from 03:00 on the last Sunday of March (to 04:00), back at
  // 04:00 on the last Sunday of October (to 03:00).
  const InZone zone("EET-2EEST,M3.5.0/3,M10.5.0/4");
  const DateTime times[] = {
      {2024, 3, 31, 2, 58, 59},   {2024, 3, 31, 2, 59, 0},   {2024, 3, 31, 2, 59, 59},
      {2024, 3, 31, 3, 0, 0},     {2024, 3, 31, 3, 30, 7},   {2024, 3, 31, 4, 0, 0},
      {2024, 3, 31, 4, 0, 1},     {2024, 3, 31, 4, 0, 1},    {2024, 10, 27, 2, 59, 59},
      {2024, 10, 27, 3, 0, 0},    {2024, 10, 27, 3, 59, 59}, {2024, 10, 27, 4, 0, 0},
      {2024, 12, 31, 23, 59, 59}, {2025, 1, 1, 0, 0, 0},     {2025, 1, 1, 0, 0, 9},
      {2024, 3, 31, 2, 59, 30},   {2024, 2, 29, 12, 0, 60},
  };
  IsoTimeTexts texts;
  for (const DateTime& time : times) {
    EXPECT_EQ(texts.Of(time), IsoLocalTime(time))
        << time.Year << "-" << time.Month << "-" << time.Day << " " << time.Hour << ":"
        << time.Minute << ":" << time.Second;
  }
}

TEST(IsoTimeTextsTest, TheWallClockTextIsThatOfALookUpNow) {
  for (const char* zone : {"UTC0", "NST3:30NDT,M3.2.0,M11.1.0", "<+1345>-13:45"}) {
    const InZone in(zone);
    IsoTimeTexts texts;
    // A second may turn between the two texts; it cannot turn twice in a row.
    std::string mine, theirs;
    for (int tries = 0; tries < 3; ++tries) {
      const std::string before = IsoLocalNow();
      mine = texts.Now();
      theirs = IsoLocalNow();
      if (before == theirs) break;
    }
    EXPECT_EQ(mine, theirs) << zone;
  }
}

}  // namespace
}  // namespace vuvi
