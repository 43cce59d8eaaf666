#pragma once
// F1: context help.

#include "editor/session.h"

namespace vuvi {

// F1 anywhere: shows the help topic for screen.HelpContext (and, in the record editors, for
// CurrentField and ScreenPage), or says that help is not available when the help file could not
// be opened. The screen and the caller's state are as before when it returns.
void ShowHelp(Session& session);

}  // namespace vuvi
