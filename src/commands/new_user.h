#pragma once
// F6 (and start-up with an empty user file): appending a user with the configured defaults.

#include <string>

#include "editor/session.h"

namespace vuvi {

void AddNewUser(Session& session);

// HH:MM and MM-DD-YY of the clock, as new records store them.
std::string CurrentTimeText(Clock& clock);
std::string CurrentDateText(Clock& clock);

}  // namespace vuvi
