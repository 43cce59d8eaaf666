#pragma once
// Shift-F10: giving the current user, who has none, an extra record in WUSERS.BBS.

#include "editor/session.h"

namespace vuvi {

// Refuses a user who has an extra record; otherwise warns, asks (Y/n) and on yes appends a
// new extra record linked both ways with the user and stores the user record. A failed append
// ends the program with the disk-space message (exit code 0).
void AddExtraRecord(Session& session);

}  // namespace vuvi
