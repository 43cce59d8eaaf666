/*
 * Ends a record edit by asking whether to save, then writing the records or reloading and
 * redrawing them.
 */
#include "editor/save_question.h"

#include "editor/record_display.h"
#include "editor/record_loading.h"
#include "screen/keys.h"

namespace vuvi {

SaveOutcome FinishRecordEdit(Session& session, bool ask, bool withExtra) {
  SaveOutcome outcome{ask ? AskConfirm(session.screen, kConfirmSave) : kAnswerNo, false};
  if (outcome.Answer == kAnswerYes) {
    outcome.Written = WriteCurrentUser(session);
    // The extra record is written even when the user write failed; Written stays true only if both
    // succeeded.
    if (withExtra && session.store.HasExtra())
      outcome.Written = WriteCurrentExtra(session) && outcome.Written;
  } else if (outcome.Answer == kAnswerNo) {
    LoadCurrentRecord(session);
    ShowRecord(session);
  }
  return outcome;
}

}  // namespace vuvi
