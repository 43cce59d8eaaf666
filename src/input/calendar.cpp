#include "input/calendar.h"

#include "input/value_format.h"

namespace vuvi {

namespace {

int FullYear(int year) {
  return year < 100 ? year + 1900 : year;
}

int16_t PartNumber(std::string_view text, size_t start) {
  if (start > text.size()) return 0;
  return static_cast<int16_t>(ReadNumber(text.substr(start - 1, 2)).value_or(0));
}

}  // namespace

uint16_t DateToDays(int16_t day, int16_t month, int16_t year) {
  int full = FullYear(year);
  if (!ValidDate(day, month, static_cast<int16_t>(full))) return kInvalidDay;
  if (full == 1900 && month == 1) return static_cast<uint16_t>(day - 1);
  if (full == 1900 && month == 2) return static_cast<uint16_t>(day + 30);
  // Years counted from 1 March, so that the leap day ends a year.
  int m = month > 2 ? month - 3 : month + 9;
  if (month <= 2) --full;
  int y = full - 1900;
  int century = y < 100 ? 0 : 36525;
  return static_cast<uint16_t>(day + (153 * m + 2) / 5 + ((y % 100) * 1461) / 4 + century + 58);
}

uint16_t TodayDays(Clock& clock) {
  DateTime now = clock.Now();
  if (now.Year < 1900 || now.Year > 2078) return kInvalidDay;
  return DateToDays(static_cast<int16_t>(now.Day), static_cast<int16_t>(now.Month),
                    static_cast<int16_t>(now.Year));
}

uint16_t DaysLeft(Clock& clock, std::string_view stored) {
  int16_t month = PartNumber(stored, 1);
  int16_t day = PartNumber(stored, 4);
  int16_t year = PartNumber(stored, 7);
  uint16_t date = DateToDays(day, month, year);
  if (date == kInvalidDay) return kInvalidDay;
  uint16_t today = TodayDays(clock);
  // A system date past the calendar's range lies after every valid date. The difference is
  // taken in full width: a 16-bit difference would turn dates far in the past into
  // thousands of days left.
  if (today == kInvalidDay) return 0;
  int left = static_cast<int>(date) - static_cast<int>(today);
  return left > 0 ? static_cast<uint16_t>(left) : 0;
}

}  // namespace vuvi
