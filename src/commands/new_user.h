#pragma once
// F6 (and start-up with an empty user file): appending a user with the configured defaults.

#include <string>

#include "editor/session.h"

namespace vuvi {

// Asks, then appends a user with the defaults and makes it current; false when none was added.
// The caller goes on to edit mode on the new user.
bool AddNewUser(Session& session);

// HH:MM and MM-DD-YY of the clock, as new records store them.
std::string CurrentTimeText(Clock& clock);
std::string CurrentDateText(Clock& clock);

}  // namespace vuvi
