#pragma once
// The conditions of list --where, all of which must hold:
//   security=N  security=N..M  security=N..  security=..M   the security level (inclusive)
//   lastcall<YYYY-MM-DD  lastcall>YYYY-MM-DD                last call before / after the day
//                                                          (a user without a valid date: never)
//   deleted=yes  deleted=no                                 the Deleted attribute
//   name=PATTERN                                           * any text, ? one character; case
//                                                          does not matter
// Field names may be written in any case.

#include <optional>
#include <string>
#include <vector>

#include "data/user_record.h"
#include "platform/dates.h"

namespace vuvi::cli {

struct UserFilter {
  std::optional<int> SecurityLow, SecurityHigh;
  std::optional<CalendarDate> Before, After;
  std::optional<bool> Deleted;
  std::optional<std::string> NamePattern;  // code page 437, upper case
};

// Throws CliError (exit code 2) naming a condition that is none of the above.
UserFilter ParseFilter(const std::vector<std::string>& conditions);

bool Matches(const UserFilter& filter, const UserRecord& user);

// Day numbers for comparing and counting days.
int DayNumber(const CalendarDate& date);
CalendarDate DateOfDayNumber(int day);

}  // namespace vuvi::cli
