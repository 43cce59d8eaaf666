#pragma once
// F8, Alt-F: editing the four flag sets A to D of the user in place on page 1.

#include "editor/session.h"

namespace vuvi {

// Shows page 1 for the editing when page 2 is on screen and goes back afterwards; Esc asks to
// save when a flag changed. Yes writes the user record; No reloads the user.
void EditFlags(Session& session);

}  // namespace vuvi
