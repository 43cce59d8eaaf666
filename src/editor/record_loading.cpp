#include "editor/record_loading.h"

#include <algorithm>
#include <string>

#include "data/link_check.h"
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
  throw ProgramExit{0};
}

// Looks through WUSERS.BBS from the start for the first extra record with the user's name and
// relinks both records to it. Returns false when there is none.
bool RepairLink(Session& session) {
  Screen& screen = session.screen;
  OpenPopup(screen, 5, 5, 75, 8, " Error! ", 0x70, 0x70);
  screen.TextAttr = 0x70;
  ClearWindow(screen);
  WriteLine(screen, "Your user files are corrupted.");
  WriteText(screen, "Trying to fix them, wait a moment...");
  screen.Present();

  const ExtraReader read = [&session](uint32_t k, ExtraUserRecord& out) {
    return session.ExtraFile.Read(k, out.Bytes);
  };
  const ExtraSearch search =
      FindExtraByName(session.User.NameView(), session.ExtraFile.Count(), read, session.Extra);
  if (search.Result == ExtraSearch::Outcome::ReadFailed) {
    ClosePopup(screen);
    screen.TextAttr = 0x07;
    FatalReadMessage(session, kExtrasReadError);
  }
  if (search.Result == ExtraSearch::Outcome::Found) {
    session.StoredExtra = session.Extra;
    Relink(session.User, session.CurrentRecord, session.Extra, search.Index);
    WriteCurrentExtra(session);
    WriteCurrentUser(session);
    ClearWindow(screen);
    WriteText(screen, "Problem fixed, you may continue...");
    screen.Present();
    ClosePopup(screen);
    return true;
  }
  ClearWindow(screen);
  ClosePopup(screen);
  return false;
}

}  // namespace

void RefreshRecordCount(Session& session) {
  const uint32_t onDisk = UsersOnDisk(session);
  // Record numbers are 16-bit: a larger file is shown up to its 65,535th record.
  const uint16_t count = static_cast<uint16_t>(std::min<uint32_t>(onDisk, 0xFFFF));
  if (count == session.RecordCount) return;
  const size_t oldWidth = IntToStr(session.RecordCount).size();
  std::string text = IntToStr(count);
  if (text.size() < oldWidth) text.append(oldWidth - text.size(), ' ');
  session.RecordCount = count;
  WriteAt(session.screen, 17, 1, 0x0F, text);
}

void LoadCurrentRecord(Session& session) {
  // A user file that maintenance renamed over or recreated is read where its name is now.
  session.UsersFile.FollowPath();
  session.ExtraFile.FollowPath();
  RefreshRecordCount(session);
  if (!session.UsersFile.Read(session.CurrentRecord, session.User.Bytes)) {
    FatalReadMessage(session, kUsersReadError);
  }
  session.StoredUser = session.User;

  bool linked = false;
  const int16_t index = session.User.ExtraIndex();
  if (ClassifyExtraIndex(index, session.ExtraFile.Count()) == ExtraIndexKind::InRange) {
    if (!session.ExtraFile.Read(static_cast<uint32_t>(index), session.Extra.Bytes)) {
      FatalReadMessage(session, kExtrasReadError);
    }
    session.StoredExtra = session.Extra;
    linked = LinkHolds(session.User, session.CurrentRecord, session.Extra);
    if (!linked) linked = RepairLink(session);
  }

  if (!linked) {
    session.User.SetExtraIndex(-1);
    WriteCurrentUser(session);
    session.Extra = ExtraUserRecord{};
    session.StoredExtra = session.Extra;
    return;
  }

  if (ColorsUnset(session.Extra)) {
    session.Extra.SetColors(session.DefaultColors);
    WriteCurrentExtra(session);
  }
}

}  // namespace vuvi
