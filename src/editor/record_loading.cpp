#include "editor/record_loading.h"

#include <algorithm>
#include <string>

#include "input/value_format.h"
#include "platform/errors.h"
#include "screen/output.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

constexpr uint32_t kMaxLinkableExtras = 0x8000;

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

bool SameName(const UserRecord& user, const ExtraUserRecord& extra) {
  return user.Name() == extra.Name();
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

  const std::string name = session.User.Name();
  // ExtraIndex is a signed 16-bit number: a record past 32767 cannot be linked, and taking
  // one would store a negative index that reads as a link to nowhere.
  const uint32_t count = std::min<uint32_t>(session.ExtraFile.Count(), kMaxLinkableExtras);
  for (uint32_t k = 0; k < count; ++k) {
    if (!session.ExtraFile.Read(k, session.Extra.Bytes)) {
      ClosePopup(screen);
      screen.TextAttr = 0x07;
      FatalReadMessage(session, kExtrasReadError);
    }
    if (session.Extra.Name() != name) continue;
    session.StoredExtra = session.Extra;
    session.User.SetExtraIndex(static_cast<int16_t>(k));
    session.Extra.SetUserIndex(static_cast<int16_t>(session.CurrentRecord));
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
  if (index >= 0 && static_cast<uint32_t>(index) < session.ExtraFile.Count()) {
    if (!session.ExtraFile.Read(static_cast<uint32_t>(index), session.Extra.Bytes)) {
      FatalReadMessage(session, kExtrasReadError);
    }
    session.StoredExtra = session.Extra;
    linked = session.Extra.UserIndex() == static_cast<int16_t>(session.CurrentRecord) &&
             SameName(session.User, session.Extra);
    if (!linked) linked = RepairLink(session);
  }

  if (!linked) {
    session.User.SetExtraIndex(-1);
    WriteCurrentUser(session);
    session.Extra = ExtraUserRecord{};
    session.StoredExtra = session.Extra;
    return;
  }

  std::array<uint8_t, 10> colors = session.Extra.Colors();
  bool unset = true;
  for (uint8_t c : colors) unset = unset && c == 0;
  if (unset) {
    session.Extra.SetColors(session.DefaultColors);
    WriteCurrentExtra(session);
  }
}

}  // namespace vuvi
