#pragma once
// F6 (and start-up with an empty user file): appending a user with the configured defaults.

#include <string>
#include <string_view>

#include "data/new_user_record.h"
#include "editor/session.h"

namespace vuvi {

// Asks " Add user ? " and, on yes, appends the new user to USERS.BBS, WUSERS.BBS and, when it
// is in step, LASTREAD.BBS, makes it the current record and shows it. Returns true when a
// user was added; the caller then opens edit mode on it (HelpContext is 3 by then). A failed
// append ends the program with a run-time error.
bool AddNewUser(Session& session);

}  // namespace vuvi
