#include "commands/new_user.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "data/extra_user_record.h"
#include "data/user_record.h"
#include "editor/record_display.h"
#include "editor/record_loading.h"
#include "screen/help_contexts.h"
#include "screen/keys.h"
#include "screen/output.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

constexpr uint8_t kPopupAttr = 0x70;

// USERS.BBS may end in part of a record (a copy cut short, a crash of the BBS mid-write). The
// new user is appended at the record count and so lands on those bytes; the sysop decides
// whether that may happen. Returns true to go on.
bool StrayBytesAccepted(Session& session) {
  const uint64_t stray = session.store.UsersFile.ByteSize() % UserRecord::kSize;
  if (stray == 0) return true;

  Screen& screen = session.screen;
  const uint16_t savedHelp = screen.HelpContext;
  screen.HelpContext = help::kConfirmAddUser;
  OpenTextPopup(screen, 10, 3, 70, 8, " Warning ! ", kPopupAttr, kPopupAttr, kPopupAttr);
  WriteLine(screen, " USERS.BBS ends in " + std::to_string(stray) +
                        (stray == 1 ? " byte" : " bytes") + " that make no whole record.");
  WriteLine(screen, " The new user would be written over them.");
  WriteLine(screen);
  SetCursorShape(screen, screen.NormalCursor);
  WriteText(screen, " Add the user all the same (y/N)?");

  bool accepted = false;
  for (;;) {
    const uint16_t code = GetKey(screen);
    if (code == key::F1) {
      if (screen.HelpHook) screen.HelpHook();
    } else if (code == 'Y' || code == 'y') {
      accepted = true;
      break;
    } else if (code == 'N' || code == 'n' || code == key::Esc || code == key::Enter) {
      break;
    }
  }
  ClosePopup(screen);
  screen.HelpContext = savedHelp;
  return accepted;
}

}  // namespace

bool AddNewUser(Session& session) {
  Screen& screen = session.screen;
  if (AskConfirm(screen, kConfirmAddUser) != kAnswerYes) return false;
  if (!UserFilesInPlace(session) || !StrayBytesAccepted(session)) return false;
  screen.HelpContext = help::kEditMode;

  NewUserDefaults defaults;
  defaults.Security = session.settings.NewUserSecurity;
  defaults.Credit = session.settings.NewUserCredit;
  defaults.Flags = session.settings.NewUserFlags;
  defaults.Colors = session.store.DefaultColors;
  defaults.Password = session.settings.NewUserPassword;
  const NewUserRecords made = MakeNewUser(defaults, screen.clock);

  // The store appends at the counts the files have now (the BBS may have added users since
  // start-up). An append that fails ends the program with its run-time error, after what was
  // already appended is cut away again: nothing is shown as added that did not reach the files.
  if (session.store.AppendUser(made.User, made.Extra) != AppendOutcome::Added) return false;
  session.browse.CurrentRecord = session.store.Number();

  RefreshRecordCount(session);
  ShowRecord(session);
  return true;
}

}  // namespace vuvi
