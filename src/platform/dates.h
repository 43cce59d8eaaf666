#pragma once
// The calendar rules and the stored forms of dates (MM-DD-YY, year 1900 + YY) and times (HH:MM)
// in the BBS's records: one parser for the editor, the record rules and the command line.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vuvi {

bool IsLeapYear(int16_t year);
// A two-digit year counts from 1900.
int DaysInMonth(int16_t month, int16_t year);
// 1900 to 2078, the range of the day numbers.
bool ValidDate(int16_t day, int16_t month, int16_t year);

struct CalendarDate {
  int Year = 0;  // full year
  int Month = 0;
  int Day = 0;
};

// A stored date that is exactly MM-DD-YY and a valid day; nothing otherwise.
std::optional<CalendarDate> ParseStoredDate(std::string_view stored);
// What a writer may store as a date: empty (no date) or a valid MM-DD-YY.
bool StoredDateAcceptable(std::string_view stored);
// What a writer may store as a time: empty or HH:MM of a day.
bool StoredTimeAcceptable(std::string_view stored);

}  // namespace vuvi
