/*
 * Tests the calendar arithmetic that turns day, month and year into a 16-bit day number counted
 * from 1 January 1900. It also tests the count of days left until a stored MM-DD-YY text, measured
 * against a clock. Years below 100 read as 19xx, the valid span ends on 31 December 2078, and
 * 65535 stands for any date that is invalid or out of range.
 */
#include "input/calendar.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace vuvi {
namespace {

TEST(CalendarTest, LeapYears) {
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(1992));
  EXPECT_FALSE(IsLeapYear(1991));
  EXPECT_FALSE(IsLeapYear(2100));
  // Years divisible by 400 are not all leap years here: 2000 and 2400 are, while 4000 and 8000
  // count as common years.
  EXPECT_FALSE(IsLeapYear(4000));
  EXPECT_FALSE(IsLeapYear(8000));
  EXPECT_TRUE(IsLeapYear(2400));
}

TEST(CalendarTest, DaysInMonth) {
  EXPECT_EQ(DaysInMonth(1, 1990), 31);
  EXPECT_EQ(DaysInMonth(4, 1990), 30);
  EXPECT_EQ(DaysInMonth(2, 1990), 28);
  EXPECT_EQ(DaysInMonth(2, 1992), 29);
  // The two-digit year 0 reads as 1900, which is not divisible by 400, so February has 28 days.
  EXPECT_EQ(DaysInMonth(2, 0), 28);  // year 00 is 1900
  EXPECT_EQ(DaysInMonth(2, 2000), 29);
  // A month outside 1 to 12 gives 0 days rather than failing.
  EXPECT_EQ(DaysInMonth(13, 1990), 0);
  EXPECT_EQ(DaysInMonth(0, 1990), 0);
}

TEST(CalendarTest, ValidDate) {
  struct Case {
    int16_t day, month, year;
    bool valid;
  };
  // Year 0 is 1900, so 29 February is invalid, and 92 is 1992. Negative days and years are
  // refused, and anything from 2079 on lies past the range.
  const Case cases[] = {
      {29, 2, 0, false},   {29, 2, 2000, true},  {31, 4, 90, false}, {1, 1, 2079, false},
      {1, 1, 1899, false}, {31, 12, 2078, true}, {1, 1, 1900, true}, {0, 1, 90, false},
      {1, 0, 90, false},   {1, 13, 90, false},   {-1, 1, 90, false}, {28, 2, 91, true},
      {29, 2, 92, true},   {1, 1, -5, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValidDate(c.day, c.month, c.year), c.valid)
        << c.day << "." << c.month << "." << c.year;
}

TEST(CalendarTest, DateToDaysCheckValues) {
  struct Case {
    int16_t day, month, year;
    uint16_t days;
  };
  // 1 January 1901 is 365 because 1900 has 365 days. 1 January 2000 is 36524: 100 years of 365
  // days plus 24 leap days, 1904 to 1996. Invalid or out-of-range dates give 65535.
  const Case cases[] = {
      {1, 1, 1900, 0},     {31, 1, 1900, 30},    {1, 2, 1900, 31},      {28, 2, 1900, 58},
      {1, 3, 1900, 59},    {1, 1, 1901, 365},    {24, 12, 1990, 33229}, {24, 12, 90, 33229},
      {1, 1, 2000, 36524}, {29, 2, 2000, 36583}, {1, 3, 2000, 36584},   {31, 12, 2078, 65378},
      {31, 2, 91, 65535},  {1, 1, 2079, 65535},  {0, 0, 0, 65535},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DateToDays(c.day, c.month, c.year), c.days)
        << c.day << "." << c.month << "." << c.year;
}

TEST(CalendarTest, ConsecutiveDaysHaveConsecutiveNumbers) {
  uint16_t expected = 0;
  for (int16_t year = 1900; year <= 2078; ++year) {
    for (int16_t month = 1; month <= 12; ++month) {
      for (int16_t day = 1; day <= DaysInMonth(month, year); ++day) {
        ASSERT_EQ(DateToDays(day, month, year), expected) << day << "." << month << "." << year;
        ++expected;
      }
    }
  }
  // The 179 years from 1900 to 2078 hold 65335 plus 44 leap days, so the numbers 0 to 65378 are
  // used and 65535 stays free as the invalid mark.
  EXPECT_EQ(expected, 65379);
}

TEST(CalendarTest, TodayDays) {
  FixedClock clock(DateTime{1990, 12, 24, 12, 0, 0, 0});
  EXPECT_EQ(TodayDays(clock), 33229);
  clock.Set(DateTime{2079, 1, 1, 0, 0, 0, 0});
  // A clock date past 2078 has no number and maps to 65535.
  EXPECT_EQ(TodayDays(clock), 65535);
}

TEST(CalendarTest, DaysLeft) {
  FixedClock clock(DateTime{1992, 2, 3, 9, 5, 0, 0});
  struct Case {
    const char* stored;
    uint16_t left;
  };
  const Case cases[] = {
      {"02-04-92", 1},     {"02-03-92", 0},     {"01-01-91", 0},
      {"03-03-92", 29},    {"00-00-00", 65535}, {"", 65535},
      {"02-30-92", 65535}, {"ab-cd-ef", 65535}, {"12-31-99", 2888},
  };
  // Past dates and today give 0. Empty, all-zero, impossible or non-numeric texts give 65535.
  // 12-31-99 lies 2888 days after 3 February 1992.
  for (const Case& c : cases) EXPECT_EQ(DaysLeft(clock, c.stored), c.left) << c.stored;

  // Only characters 1-2, 4-5 and 7-8 are read: a four-digit year reads as 19.
  clock.Set(DateTime{1919, 12, 1, 0, 0, 0, 0});
  // The text reads as 12-24-19, which is 23 days after 1 December 1919.
  EXPECT_EQ(DaysLeft(clock, "12-24-1990"), 23);
}

TEST(CalendarTest, DaysLeftOfALongPastDateIsZero) {
  // Decades between the dates would not fit a 16-bit signed difference.
  FixedClock clock(DateTime{2025, 6, 1, 0, 0, 0, 0});
  EXPECT_EQ(DaysLeft(clock, "01-01-00"), 0);
  EXPECT_EQ(DaysLeft(clock, "12-31-35"), 0);
  EXPECT_EQ(DaysLeft(clock, "12-31-99"), 0);
  // A system date past the calendar's range lies after every date it can hold.
  clock.Set(DateTime{2090, 1, 1, 0, 0, 0, 0});
  EXPECT_EQ(DaysLeft(clock, "12-31-99"), 0);
}

}  // namespace
}  // namespace vuvi
