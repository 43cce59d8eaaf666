/*
 * Turns list --where conditions into a UserFilter and tests user records against it. ParseFilter
 * splits each condition into a field, an operator and a value, and fills the matching optional
 * bound of the filter; any condition it cannot read throws CliError through Unusable, so a bad
 * --where ends the command before anything is listed. A later condition on the same bound
 * overwrites the earlier one. Matches checks only the bounds that are set, and compares last-call
 * dates as day numbers from DayNumber.
 */
#include "cli/list_filter.h"

#include <fnmatch.h>

#include <chrono>

#include "cli/cli_context.h"
#include "cli/field_codec.h"
#include "cli/text_codec.h"
#include "input/value_format.h"
#include "platform/text.h"

namespace vuvi::cli {
namespace {

[[noreturn]] void Unusable(const std::string& condition, const std::string& why) {
  throw CliError("list --where " + condition, why, kExitCannotRead);
}

// Digits only, so "-1", "+5" or " 5" are refused whatever ReadNumber accepts; 65535 passes and
// 65536 is refused.
int ReadLevel(const std::string& condition, const std::string& text) {
  const auto number = ReadNumber(text);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || !number ||
      *number > 65535) {
    Unusable(condition, "expects a security level from 0 to 65535");
  }
  return static_cast<int>(*number);
}

// The ISO text goes through the stored date form and back, so only dates both conversions accept
// pass.
CalendarDate ReadDay(const std::string& condition, const std::string& text) {
  const auto stored = StoredDateOfIso(text);
  const auto date = stored ? ParseStoredDate(*stored) : std::nullopt;
  if (!date) Unusable(condition, "expects a date YYYY-MM-DD from 1900 to 1999");
  return *date;
}

}  // namespace

// Days since 1970-01-01 in std::chrono's calendar: 1970-01-02 gives 1 and 1969-12-31 gives -1.
int DayNumber(const CalendarDate& date) {
  using namespace std::chrono;
  const year_month_day day{year{date.Year}, month{static_cast<unsigned>(date.Month)},
                           std::chrono::day{static_cast<unsigned>(date.Day)}};
  return static_cast<int>(sys_days{day}.time_since_epoch().count());
}

CalendarDate DateOfDayNumber(int number) {
  using namespace std::chrono;
  const year_month_day day{sys_days{days{number}}};
  return {static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
          static_cast<int>(static_cast<unsigned>(day.day()))};
}

UserFilter ParseFilter(const std::vector<std::string>& conditions) {
  UserFilter filter;
  for (const std::string& condition : conditions) {
    // The first of "=", "<" or ">" splits the condition: "lastcall<1995-03-01" gives field
    // lastcall, op '<' and value 1995-03-01.
    const size_t at = condition.find_first_of("=<>");
    if (at == std::string::npos) {
      Unusable(condition, "expects FIELD=VALUE, lastcall<DATE or lastcall>DATE");
    }
    std::string field = condition.substr(0, at);
    // Only the field is lower-cased, so SECURITY=10 works while the value stays as given.
    for (char& c : field) c = LoCase(c);
    const char op = condition[at];
    const std::string value = condition.substr(at + 1);
    if (field == "security" && op == '=') {
      // "10..20" sets both bounds, "10.." only the low one, "..20" only the high one; ".." alone
      // is refused.
      const size_t dots = value.find("..");
      if (dots == std::string::npos) {
        filter.SecurityLow = filter.SecurityHigh = ReadLevel(condition, value);
      } else {
        if (dots > 0) filter.SecurityLow = ReadLevel(condition, value.substr(0, dots));
        if (dots + 2 < value.size()) {
          filter.SecurityHigh = ReadLevel(condition, value.substr(dots + 2));
        }
        if (dots == 0 && dots + 2 >= value.size())
          Unusable(condition, "expects N, N..M, N.. or ..M");
      }
    } else if (field == "lastcall" && op == '<') {
      filter.Before = ReadDay(condition, value);
    } else if (field == "lastcall" && op == '>') {
      filter.After = ReadDay(condition, value);
    } else if (field == "deleted" && op == '=') {
      if (value != "yes" && value != "no") Unusable(condition, "expects yes or no");
      filter.Deleted = value == "yes";
    } else if (field == "name" && op == '=') {
      std::string why;
      const auto pattern = Utf8ToCp437(value, why);
      if (!pattern) Unusable(condition, why);
      // Upper-cased like the name in Matches, so the match ignores case.
      filter.NamePattern = UpperCase(*pattern);
    } else {
      Unusable(condition,
               "unknown condition (security=N..M, lastcall<DATE, lastcall>DATE, deleted=yes|no, "
               "name=PATTERN)");
    }
  }
  return filter;
}

bool Matches(const UserFilter& filter, const UserRecord& user) {
  const int level = user.Security();
  if (filter.SecurityLow && level < *filter.SecurityLow) return false;
  if (filter.SecurityHigh && level > *filter.SecurityHigh) return false;
  if (filter.Deleted && user.HasAttrib(attrib::kDeleted) != *filter.Deleted) return false;
  if (filter.Before || filter.After) {
    // A stored date that does not parse fails every date condition.
    const auto last = ParseStoredDate(user.LastDate());
    if (!last) return false;
    const int day = DayNumber(*last);
    // Both bounds are exclusive: lastcall<1995-03-01 keeps only users last seen on 1995-02-28 or
    // before.
    if (filter.Before && day >= DayNumber(*filter.Before)) return false;
    if (filter.After && day <= DayNumber(*filter.After)) return false;
  }
  if (filter.NamePattern) {
    const std::string name = UpperCase(user.NameView());
    // FNM_NOESCAPE makes a backslash in the pattern match itself.
    if (fnmatch(filter.NamePattern->c_str(), name.c_str(), FNM_NOESCAPE) != 0) return false;
  }
  return true;
}

}  // namespace vuvi::cli
