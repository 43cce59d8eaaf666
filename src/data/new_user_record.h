#pragma once
// The records of a new user as F6 and the command line's add make them: the configured
// defaults, the call dates of now, and the fixed starting texts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/extra_user_record.h"
#include "data/system_files.h"
#include "data/user_record.h"
#include "platform/clock.h"

namespace vuvi {

// What a new user starts with: from CONFIG.BBS and WCONFIG.BBS (or these fallbacks when they
// cannot be read) and the sysop's new-user password.
struct NewUserDefaults {
  uint16_t Security = kFallbackNewUserSecurity;
  int16_t Credit = kFallbackNewUserCredit;
  std::array<uint8_t, 4> Flags{};
  std::array<uint8_t, ExtraUserRecord::kColorCount> Colors = kFallbackDefaultColors;
  std::string Password = "Tinkerly";
};

// The defaults from CONFIG.BBS and WCONFIG.BBS in configDir (ending in '/'; empty = the current
// directory); a file that cannot be opened leaves its fallbacks. A configuration file shorter
// than its record throws RunTimeError, as at the editor's start-up.
NewUserDefaults ReadNewUserDefaults(const std::string& configDir);

struct NewUserRecords {
  UserRecord User;
  ExtraUserRecord Extra;
};

// "New User" with the defaults, last call and first call now (by clock). The link fields are
// left to the append.
NewUserRecords MakeNewUser(const NewUserDefaults& defaults, Clock& clock);

// What is wrong with a text given as the new-user password (a readable sentence without the
// program's name), or empty when it can be used: printable ASCII, 1 to 15 characters.
std::string NewUserPasswordProblem(std::string_view password);

// The case rule for a password the sysop types: first character upper case, every other one
// lower case (ASCII only).
std::string PasswordCase(std::string_view text);

}  // namespace vuvi
