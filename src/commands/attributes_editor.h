#pragma once
// F9, Alt-A: switching the user's attribute marks in place on the page on screen.

#include "editor/session.h"

namespace vuvi {

// Walks the attribute column of the page on screen (13 items on page 1, 14 on page 2, only
// the seven USERS.BBS items for a user without an extra record); Esc asks to save when a
// bit changed. Yes writes the user record (and the extra record when there is one); No
// reloads the user.
void EditAttributes(Session& session);

}  // namespace vuvi
