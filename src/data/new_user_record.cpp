/*
 * Fills a new user's two records from configured defaults and the clock, and checks and cases the
 * sysop's new-user password. ReadNewUserDefaults produces the NewUserDefaults that MakeNewUser
 * consumes. Each configuration file that opens overrides only its own fields.
 */
#include "data/new_user_record.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"

namespace vuvi {
namespace {

std::string TwoDigits(int value) {
  char text[8];
  // The % 100 keeps two digits: 7 gives "07" and 123 gives "23".
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

std::string TimeText(const DateTime& now) {
  return TwoDigits(now.Hour) + ":" + TwoDigits(now.Minute);
}

// MM-DD-YY, the year counted from 1900 (and 2000 on as 00 again).
std::string DateText(const DateTime& now) {
  // 2024 gives 124 here and then 24 below, while 1999 stays 99.
  int year = now.Year - 1900;
  if (year >= 100) year -= 100;
  return TwoDigits(now.Month) + "-" + TwoDigits(now.Day) + "-" + TwoDigits(year);
}

}  // namespace

NewUserDefaults ReadNewUserDefaults(const std::string& configDir) {
  NewUserDefaults defaults;
  MainConfig config;
  // Security, credit and flags change only when CONFIG.BBS opened; otherwise the struct's
  // fallbacks stay.
  if (ReadMainConfig(configDir, config)) {
    defaults.Security = config.NewUserSecurity();
    defaults.Credit = config.NewUserCredit();
    defaults.Flags = config.NewUserFlags();
  }
  ExtraConfig extraConfig;
  if (ReadExtraConfig(configDir, extraConfig)) defaults.Colors = extraConfig.DefaultColors();
  return defaults;
}

NewUserRecords MakeNewUser(const NewUserDefaults& defaults, Clock& clock) {
  // The clock is read once, so last call and first call carry the same time and date.
  const DateTime now = clock.Now();
  NewUserRecords made;
  UserRecord& user = made.User;
  ExtraUserRecord& extra = made.Extra;
  user.SetName("New User");
  extra.SetName("New User");
  user.SetPassword(defaults.Password);
  user.SetCity("Unknown");
  user.SetDataPhone("None");
  user.SetHomePhone("None");
  user.SetScreenLength(24);
  extra.SetComment("Not yet commented");
  user.SetSecurity(defaults.Security);
  user.SetCredit(defaults.Credit);
  for (int set = 0; set < 4; ++set) user.SetFlags(set, defaults.Flags[static_cast<size_t>(set)]);
  user.SetSpare152(255);
  user.SetLastTime(TimeText(now));
  user.SetLastDate(DateText(now));
  extra.SetFirstTime(TimeText(now));
  extra.SetFirstDate(DateText(now));
  extra.SetBirthDate("00.00.00");
  extra.SetColors(defaults.Colors);
  return made;
}

std::string NewUserPasswordProblem(std::string_view password) {
  // The printable check runs first, so a too-long text with a control character is reported for
  // the character.
  const bool printable =
      std::all_of(password.begin(), password.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
  if (!printable) return "the new-user password may hold only printable ASCII characters";
  // all_of is true on an empty range, so an empty password passes the check above and is caught
  // only here.
  if (password.empty()) return "the new-user password must not be empty";
  if (password.size() > UserRecord::kPasswordCapacity) {
    return "the new-user password has " + std::to_string(password.size()) +
           " characters; the password field holds at most " +
           std::to_string(UserRecord::kPasswordCapacity);
  }
  return {};
}

std::string PasswordCase(std::string_view text) {
  std::string out(text);
  // Index 0 goes through UpCaseAscii and every later one through LoCase, so "tINKER" becomes
  // "Tinker".
  for (size_t i = 0; i < out.size(); ++i) out[i] = i == 0 ? UpCaseAscii(out[i]) : LoCase(out[i]);
  return out;
}

}  // namespace vuvi
