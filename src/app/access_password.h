#pragma once
// The editor's lock: the access password kept in WCONFIG.BBS, asked once at start-up.

#include "editor/session.h"

namespace vuvi {

// Returns when the entry matches; otherwise shows the failure and ends the program (exit 0).
void CheckAccessPassword(Session& session);

}  // namespace vuvi
