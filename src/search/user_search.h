#pragma once
// F4: find users by part of the name, city or alias, or by security level.

#include "editor/session.h"

namespace vuvi {

void SearchUsers(Session& session);

}  // namespace vuvi
