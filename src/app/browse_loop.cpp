#include "app/browse_loop.h"

#include "app/browse_commands.h"
#include "editor/note_popup.h"
#include "editor/record_display.h"
#include "editor/record_loading.h"
#include "editor/write_checks.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/output.h"
#include "screen/pages.h"

namespace vuvi {

uint16_t PreviousRecord(uint16_t current, uint16_t count) {
  const uint16_t last = count - 1;
  return current == 0 ? last : current - 1;
}

uint16_t NextRecord(uint16_t current, uint16_t count) {
  const uint16_t last = count - 1;
  return current == last ? 0 : current + 1;
}

uint16_t TenRecordsOn(uint16_t current, uint16_t count) {
  const uint16_t last = count - 1;
  // Records still ahead, as a 16-bit unsigned difference: a current record past the last one
  // (one the BBS appended after start-up, reached with Jump To) counts as far ahead and so
  // ends on the last record.
  const uint16_t ahead = static_cast<uint16_t>(last - current);
  uint16_t result =
      ahead > 9 ? static_cast<uint16_t>(current + 10) : static_cast<uint16_t>(9 - ahead);
  return result > last ? last : result;
}

uint16_t TenRecordsBack(uint16_t current, uint16_t count) {
  const uint16_t last = count - 1;
  // Below ten the arithmetic wraps under 0 as 16-bit unsigned values do; such a result lies
  // above the last record and is taken as the last record.
  uint16_t result = current > 9 ? current - 10 : static_cast<uint16_t>(last - (9 - current));
  return result > last ? last : result;
}

namespace {

// The key bar follows the modifier keys held.
void ChooseKeyBar(Screen& screen) {
  if (ShiftKeysDown(screen, kShiftLeft | kShiftRight)) {
    ShowKeyBar(screen, kKeyBarShift);
  } else if (ShiftKeysDown(screen, kShiftCtrl)) {
    ShowKeyBar(screen, kKeyBarCtrl);
  } else if (ShiftKeysDown(screen, kShiftAlt)) {
    ShowKeyBar(screen, kKeyBarAlt);
  } else {
    ShowKeyBar(screen, kKeyBarBrowse);
  }
}

void ActOnKey(Session& session, uint16_t code) {
  const BrowseCommand* command = FindBrowseCommand(code);
  if (command == nullptr) return;
  if (command->HelpContext != kOwnHelpContext) session.screen.HelpContext = command->HelpContext;
  session.store.Actor = BrowseCommandName(code);
  command->Run(session, code);
}

// The journal is the safety net, not the sysop's work: its failure is told once and editing
// goes on.
void TellJournalFailure(Session& session) {
  if (!session.store.JournalFailure) return;
  const std::string cause = *session.store.JournalFailure;
  session.store.JournalFailure.reset();
  if (session.JournalNoticeShown) return;
  session.JournalNoticeShown = true;
  ShowNote(session.screen, " Journal ",
           {"The change journal cannot be written: " + cause,
            "Your changes are saved in the user files, but not journaled. This is told once."});
}

}  // namespace

void BrowseLoop(Session& session) {
  Screen& screen = session.screen;
  session.browse.QuitRequested = false;
  while (!session.browse.QuitRequested) {
    SetCursorShape(screen, kHiddenCursor);
    ShowClock(screen);
    if (session.browse.CurrentRecord != session.browse.LastShown) {
      session.browse.LastShown = session.browse.CurrentRecord;
      session.store.Actor = "link repair";
      LoadCurrentRecord(session);
      ShowRecord(session);
    }
    TellJournalFailure(session);
    ChooseKeyBar(screen);
    if (std::optional<uint16_t> code = screen.console.PollKey()) {
      // The BBS may have appended users since the last pass: the keys reach them.
      RefreshRecordCount(session);
      if (std::optional<uint16_t> key = TranslateMouse(screen, *code)) ActOnKey(session, *key);
      continue;
    }
    // Saves are read back while the screen is idle; the wait wakes for the next one due.
    session.store.Actor = "write again";
    RunDueWriteChecks(session);
    TellJournalFailure(session);
    if (session.browse.CurrentRecord != session.browse.LastShown) continue;
    SleepUntilEvent(screen, NextWriteCheckDue(session));
  }
}

}  // namespace vuvi
