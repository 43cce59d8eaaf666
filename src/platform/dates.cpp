/*
 * Validates calendar dates and the records' stored text forms: MM-DD-YY dates with a two-digit
 * year counted from 1900, and HH:MM times. Two-digit years pass through FullYear before any range
 * or leap check, and ParseStoredDate builds a full-year CalendarDate that ValidDate then accepts
 * or rejects.
 */
#include "platform/dates.h"

namespace vuvi {
namespace {

// Any year below 100 gets 1900 added (78 becomes 1978); other years pass unchanged.
int FullYear(int year) {
  return year < 100 ? year + 1900 : year;
}

// Reads positions at and at + 1, so the caller must already have checked that the text reaches
// that far.
bool Digits(std::string_view text, size_t at) {
  return text[at] >= '0' && text[at] <= '9' && text[at + 1] >= '0' && text[at + 1] <= '9';
}

int TwoDigitValue(std::string_view text, size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

// Example: 1900 fails because it divides by 100 but not by 400, while 2000 passes.
bool IsLeapYear(int16_t year) {
  return year % 4 == 0 && year % 4000 != 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int16_t month, int16_t year) {
  const int full = FullYear(year);
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return IsLeapYear(static_cast<int16_t>(full)) ? 29 : 28;
    default:
      return 0;
  }
}

// Month 0 or 13 is rejected here already; DaysInMonth would return 0 for it and so reject every
// day anyway.
bool ValidDate(int16_t day, int16_t month, int16_t year) {
  const int full = FullYear(year);
  if (day < 1 || full < 1900 || full > 2078) return false;
  if (month < 1 || month > 12) return false;
  return day <= DaysInMonth(month, static_cast<int16_t>(full));
}

std::optional<CalendarDate> ParseStoredDate(std::string_view stored) {
  if (stored.size() != 8 || stored[2] != '-' || stored[5] != '-') return std::nullopt;
  if (!Digits(stored, 0) || !Digits(stored, 3) || !Digits(stored, 6)) return std::nullopt;
  // The year is always 1900 + YY, so a stored date can only fall in 1900-1999 (99 gives 1999).
  const CalendarDate date{1900 + TwoDigitValue(stored, 6), TwoDigitValue(stored, 0),
                          TwoDigitValue(stored, 3)};
  if (!ValidDate(static_cast<int16_t>(date.Day), static_cast<int16_t>(date.Month),
                 static_cast<int16_t>(date.Year))) {
    return std::nullopt;
  }
  return date;
}

bool StoredDateAcceptable(std::string_view stored) {
  return stored.empty() || ParseStoredDate(stored).has_value();
}

bool StoredTimeAcceptable(std::string_view stored) {
  if (stored.empty()) return true;
  if (stored.size() != 5 || stored[2] != ':' || !Digits(stored, 0) || !Digits(stored, 3)) {
    return false;
  }
  return TwoDigitValue(stored, 0) < 24 && TwoDigitValue(stored, 3) < 60;
}

}  // namespace vuvi
