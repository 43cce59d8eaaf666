#pragma once
// F1: context help.

#include "editor/session.h"

namespace vuvi {

void ShowHelp(Session& session);

}  // namespace vuvi
