#pragma once
// F2: editing all 34 fields of a user in place on the two pages.

#include "editor/session.h"

namespace vuvi {

// Starts on startField (1..34, on its page) when given, else on the first field of the page
// shown, as F2 does.
void EditRecord(Session& session, int startField = 0);

}  // namespace vuvi
