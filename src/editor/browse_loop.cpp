#include "editor/browse_loop.h"

#include "commands/attributes_editor.h"
#include "commands/color_editor.h"
#include "commands/extra_record.h"
#include "commands/flags_editor.h"
#include "commands/new_user.h"
#include "editor/edit_mode.h"
#include "editor/quick_commands.h"
#include "editor/record_display.h"
#include "editor/record_loading.h"
#include "help/show_help.h"
#include "screen/keys.h"
#include "screen/output.h"
#include "screen/pages.h"
#include "search/user_search.h"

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

void ToggleDeleted(Session& session) {
  session.User.SetAttrib(session.User.Attrib() ^ attrib::kDeleted);
  WriteCurrentUser(session);
  const bool deleted = (session.User.Attrib() & attrib::kDeleted) != 0;
  WriteAt(session.screen, 60, 2, deleted ? 0x0C : 0x0B, "Deleted");
  ShowMarker(session.screen, 2, deleted);
}

namespace {

void SwitchPage(Session& session, uint8_t page) {
  if (session.ScreenPage == page) return;
  session.ScreenPage = page;
  ShowPage(session.screen, page, UsersOnDisk(session));
  ShowRecord(session);
}

void ChooseKeyBar(Screen& screen) {
  if (ShiftKeysDown(screen, kShiftLeft | kShiftRight)) {
    ShowKeyBar(screen, 2);
  } else if (ShiftKeysDown(screen, kShiftCtrl)) {
    ShowKeyBar(screen, 3);
  } else if (ShiftKeysDown(screen, kShiftAlt)) {
    ShowKeyBar(screen, 4);
  } else {
    ShowKeyBar(screen, 1);
  }
}

void ActOnKey(Session& session, uint16_t code) {
  Screen& screen = session.screen;
  const uint16_t count = session.RecordCount;
  uint16_t& current = session.CurrentRecord;
  switch (code) {
    case key::F1:
      screen.HelpContext = 1;
      ShowHelp(session);
      return;
    case key::F2:
      screen.HelpContext = 3;
      EditRecord(session);
      return;
    case key::F4:
      SearchUsers(session);
      return;
    case key::F6:
      if (AddNewUser(session)) EditRecord(session);
      return;
    case key::F7:
      EditColors(session);
      return;
    case key::F8:
    case key::AltF:
      EditFlags(session);
      return;
    case key::F9:
    case key::AltA:
      EditAttributes(session);
      return;
    case key::ShiftF10:
      AddExtraRecord(session);
      return;
    case key::F10:
    case key::AltX:
    case key::Esc:
      session.QuitRequested = true;
      return;
    case key::ShiftF2:
      CapitalizeCity(session);
      return;
    case key::ShiftF3:
      CapitalizeAlias(session);
      return;
    case key::ShiftF4:
      EditSystemTotals(session);
      return;
    case key::AltS:
      screen.HelpContext = 4;
      SetSecurity(session);
      ShowRecord(session);
      SetCursorShape(screen, kHiddenCursor);
      return;
    case key::AltD:
      ToggleDeleted(session);
      return;
    case key::PgUp:
      SwitchPage(session, 1);
      return;
    case key::PgDn:
      SwitchPage(session, 2);
      return;
    case key::Home:
    case key::CtrlHome:
    case key::CtrlPgUp:
      current = 0;
      return;
    case key::End:
    case key::CtrlEnd:
    case key::CtrlPgDn:
      current = count - 1;
      return;
    case key::Up:
    case key::Left:
    case '-':
      current = PreviousRecord(current, count);
      return;
    case key::Down:
    case key::Right:
    case '+':
      current = NextRecord(current, count);
      return;
    case key::CtrlLeft:
      current = TenRecordsBack(current, count);
      return;
    case key::CtrlRight:
      current = TenRecordsOn(current, count);
      return;
    default:
      break;
  }
  if (code >= '0' && code <= '9') {
    JumpToRecord(session, static_cast<char>(code));
    SetCursorShape(screen, kHiddenCursor);
  }
  // F3, F5, Shift-F1 and Shift-F5 belong to commands this editor does not offer yet; like
  // every key outside the table they are ignored.
}

}  // namespace

void BrowseLoop(Session& session) {
  Screen& screen = session.screen;
  session.QuitRequested = false;
  while (!session.QuitRequested) {
    SetCursorShape(screen, kHiddenCursor);
    ShowClock(screen);
    if (session.CurrentRecord != session.LastShown) {
      session.LastShown = session.CurrentRecord;
      LoadCurrentRecord(session);
      ShowRecord(session);
    }
    ChooseKeyBar(screen);
    if (std::optional<uint16_t> code = screen.console.PollKey()) {
      ActOnKey(session, *code);
      continue;
    }
    // Nothing to do: sleep until a key, a shift change, a resize or the next clock minute.
    ReleaseTimeSlice(screen);
    screen.Present();
    screen.console.WaitForEvent(screen.clock.MillisecondsToNextMinute());
  }
}

}  // namespace vuvi
