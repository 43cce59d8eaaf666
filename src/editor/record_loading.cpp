/*
 * Loads the current user and its extra record through the store, after bringing the title line's
 * record count up to date. A current record past the end of a shortened USERS.BBS is named in a
 * popup and moved to the last user. The store's repair callback opens a notice that is closed once
 * the load is done. A read failure then ends the program with one of two messages; otherwise each
 * write the load made is reported without reloading the page.
 */
#include "editor/record_loading.h"

#include <algorithm>
#include <string>

#include "data/link_check.h"
#include "data/user_store.h"
#include "editor/session.h"
#include "input/value_format.h"
#include "platform/errors.h"
#include "screen/output.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

const char* const kUsersReadError[] = {
    "Unknown error while reading USERS.BBS.",
    "Your user file may have been corrupted. Or you may also have a disk error",
    "that will prevent VUVIVUDA to read your disk. You may try running TIDYFILE",
    "but I think that would not help you.. You may have to delete your user", "files.. Sorry."};

const char* const kExtrasReadError[] = {
    "Unknown error while reading WUSERS.BBS.",
    "Your User File may have been corrupted. Or you may also have a disk error",
    "that will prevent VUVIVUDA to read your disk. You may try running TIDYFILE",
    "but I think that would not help you.. You may have to delete your", "WUSERS.BBS.. Sorry."};

// Clears the whole screen in the current text attribute, writes the five lines and ends the
// program (exit code 0); the message stays on screen.
[[noreturn]] void FatalReadMessage(Session& session, const char* const (&lines)[5]) {
  Screen& screen = session.screen;
  ResetWindow(screen);
  ClearWindow(screen);
  for (const char* line : lines) WriteLine(screen, line);
  // Ending is done by throwing ProgramExit, so the stack unwinds to whatever catches it rather
  // than exiting here.
  throw ProgramExit{0};
}

// Shown while a broken link is looked for; closed when the load is done.
void OpenRepairNotice(Screen& screen) {
  OpenTextPopup(screen, 5, 5, 75, 8, " Error! ", 0x70, 0x70, 0x70);
  WriteLine(screen, "Your user files are corrupted.");
  WriteText(screen, "Trying to fix them, wait a moment...");
  screen.Present();
}

void CloseRepairNotice(Screen& screen, bool fixed) {
  ClearWindow(screen);
  if (fixed) {
    WriteText(screen, "Problem fixed, you may continue...");
    screen.Present();
  }
  ClosePopup(screen);
}

}  // namespace

void RefreshRecordCount(Session& session) {
  const uint16_t count = session.store.ReachableUsers();
  if (count == session.browse.RecordCount) return;
  // The old count's width is padded out so a shorter count covers the old digits: 100 then 99
  // writes "99 ".
  const size_t oldWidth = IntToStr(session.browse.RecordCount).size();
  std::string text = IntToStr(count);
  if (text.size() < oldWidth) text.append(oldWidth - text.size(), ' ');
  session.browse.RecordCount = count;
  WriteAt(session.screen, 17, 1, 0x0F, text);
}

void LoadCurrentRecord(Session& session) {
  Screen& screen = session.screen;
  RefreshRecordCount(session);
  // A user the file no longer reaches (it was cut short) is not read: the last user is shown.
  const uint32_t onDisk = session.store.UsersOnDisk();
  // With 10 users on disk and record 12 current, record 9 is loaded. A file with no users is left
  // to the load itself.
  if (onDisk > 0 && session.browse.CurrentRecord >= onDisk) {
    ShowMissingUser(session, session.browse.CurrentRecord);
    session.browse.CurrentRecord = static_cast<uint16_t>(onDisk - 1);
    session.browse.LastShown = session.browse.CurrentRecord;
  }
  bool repairing = false;
  const LoadReport report = session.store.Load(session.browse.CurrentRecord, [&] {
    repairing = true;
    OpenRepairNotice(screen);
  });
  if (repairing) {
    // The notice says "fixed" only when the link was relinked, not when it was removed.
    const bool fixed = report.Link.Step == LinkPlan::Action::Relink;
    if (report.Problem == LoadReport::Failure::ExtrasUnreadable) {
      // For an unreadable extras file the notice closes without its closing text and the attribute
      // is reset before the fatal message.
      ClosePopup(screen);
      screen.TextAttr = 0x07;
    } else {
      CloseRepairNotice(screen, fixed);
    }
  }
  switch (report.Problem) {
    case LoadReport::Failure::None:
      break;
    case LoadReport::Failure::UserMissing:
    case LoadReport::Failure::UsersUnreadable:
      // FatalReadMessage never returns, so these cases do not fall through.
      FatalReadMessage(session, kUsersReadError);
    case LoadReport::Failure::ExtrasUnreadable:
      FatalReadMessage(session, kExtrasReadError);
  }
  // These are the load's own repairs, so a refusal does not reload the page.
  for (const StoreWrite& write : report.Writes) ReportWrite(session, write, false);
}

}  // namespace vuvi
