#pragma once
// Loading the current user together with its extra record, mending broken links on the way.

#include "editor/session.h"

namespace vuvi {

// Fills session.store.User with record CurrentRecord and session.store.Extra with its extra record
// (or zeros with ExtraIndex -1); repairs or removes a broken link and gives unset colours the
// defaults, writing what it changed. A read failure ends the program with its message.
void LoadCurrentRecord(Session& session);

// RecordCount follows the size of USERS.BBS, so users the BBS appended meanwhile can be
// reached; the title line shows the new count.
void RefreshRecordCount(Session& session);

}  // namespace vuvi
