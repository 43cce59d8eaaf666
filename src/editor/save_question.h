#pragma once
// The end of every editor of the current records: " Save changes ? ", then write or reload.

#include <cstdint>

#include "editor/session.h"

namespace vuvi {

struct SaveOutcome {
  uint8_t Answer;  // kAnswerYes, kAnswerNo, or kAnswerCancel: editing goes on
  bool Written;    // yes, and every record reached its file
};

// Asks unless `ask` is false (nothing was changed: then it is as if no were answered). Yes
// writes the user record and, where withExtra and the user has one, the extra record; no reads
// both again from the files and redraws the page.
SaveOutcome FinishRecordEdit(Session& session, bool ask, bool withExtra);

}  // namespace vuvi
