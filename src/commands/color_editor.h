#pragma once
// F7: the user's ten message and file-list colours, set against a live sample.

#include "editor/session.h"

namespace vuvi {

// Refuses a user without an extra record (the colours live there). Otherwise opens the
// sample popup: digits and Up/Down choose a part, Left/Right step its colour through 1-15,
// D takes the default colours, Q saves to WUSERS.BBS, Esc drops the changes. A failed write
// ends the program with a run-time error.
void EditColors(Session& session);

}  // namespace vuvi
