#pragma once
// F6 (and start-up with an empty user file): appending a user with the configured defaults.

#include <string>
#include <string_view>

#include "editor/session.h"

namespace vuvi {

// Asks " Add user ? " and, on yes, appends the new user to USERS.BBS, WUSERS.BBS and, when it
// is in step, LASTREAD.BBS, makes it the current record and shows it. Returns true when a
// user was added; the caller then opens edit mode on it (HelpContext is 3 by then). A failed
// append ends the program with a run-time error.
bool AddNewUser(Session& session);

// What is wrong with a text given as the new-user password (a readable sentence without the
// program's name), or empty when it can be used: printable ASCII, 1 to 15 characters.
std::string NewUserPasswordProblem(std::string_view password);

}  // namespace vuvi
