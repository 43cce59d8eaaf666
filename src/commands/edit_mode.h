#pragma once
// F2: editing all 34 fields of a user in place on the two pages.

#include "editor/session.h"

namespace vuvi {

void EditRecord(Session& session);

}  // namespace vuvi
