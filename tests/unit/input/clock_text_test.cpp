// The time and date texts a new record stores.
#include <gtest/gtest.h>

#include "input/value_format.h"
#include "platform/clock.h"

namespace vuvi {
namespace {

// Hours, minutes, month, day and year are each padded to two digits, and only the last two digits
// of the year are kept, so 2000 shows as 00.
TEST(ClockTextTest, TimeAndDateHaveTwoDigitParts) {
  struct Case {
    DateTime now;
    const char* time;
    const char* date;
  } cases[] = {
      {{2001, 1, 3, 9, 5, 0, 0}, "09:05", "01-03-01"},
      {{2000, 12, 31, 0, 7, 0, 0}, "00:07", "12-31-00"},
      {{1992, 11, 24, 23, 59, 0, 0}, "23:59", "11-24-92"},
  };
  for (const Case& c : cases) {
    FixedClock clock(c.now);
    EXPECT_EQ(CurrentTimeText(clock), c.time);
    EXPECT_EQ(CurrentDateText(clock), c.date);
  }
}

}  // namespace
}  // namespace vuvi
