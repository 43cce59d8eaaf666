/*
 * Holds the browse-mode command table: each row gives one or more key codes, a help context, a
 * handler taking (Session&, key) and an optional key-bar label. FindBrowseCommand returns the
 * first row that holds a key. InstallBrowseKeyBars fills the plain and Shift function-key bars
 * from the same rows, so a command's label and its dispatch cannot disagree. BrowseCommandName
 * gives text names for some keys.
 */
#include "app/browse_commands.h"

#include <algorithm>

#include "app/browse_loop.h"
#include "commands/answers_viewer.h"
#include "commands/attributes_editor.h"
#include "commands/color_editor.h"
#include "commands/edit_mode.h"
#include "commands/extra_record.h"
#include "commands/flags_editor.h"
#include "commands/history_viewer.h"
#include "commands/name_lists.h"
#include "commands/new_user.h"
#include "commands/quick_commands.h"
#include "editor/record_display.h"
#include "editor/record_fields.h"
#include "help/show_help.h"
#include "platform/key_codes.h"
#include "screen/help_contexts.h"
#include "screen/output.h"
#include "search/user_search.h"

namespace vuvi {
namespace {

// Ctrl-Z: the editor stops like any full-screen program (where a job-control shell can bring
// it back with fg); elsewhere nothing happens.
void Suspend(Session& session, uint16_t) {
  session.screen.console.Suspend();
}

void Quit(Session& session, uint16_t) {
  session.browse.QuitRequested = true;
}

void Help(Session& session, uint16_t) {
  ShowHelp(session);
}

void Edit(Session& session, uint16_t) {
  EditRecord(session);
}

// A click on a field's value opens edit mode there, as F2 and walking to it would; a click
// anywhere else does nothing.
void EditClickedField(Session& session, uint16_t) {
  const Screen& screen = session.screen;
  // EditFieldAt maps the click's screen column and row to a field number; an empty result means
  // the click was not on a field value.
  const std::optional<int> field = EditFieldAt(session, screen.Mouse.Column, screen.Mouse.Row);
  if (!field) return;
  // The Mouse row carries kOwnHelpContext, so the handler sets the edit-mode help context itself
  // before editing.
  session.screen.HelpContext = help::kEditMode;
  EditRecord(session, *field);
}

// The new user is edited at once.
void NewUser(Session& session, uint16_t) {
  // Edit mode opens only when AddNewUser reports that a user was added.
  if (AddNewUser(session)) EditRecord(session);
}

void Search(Session& session, uint16_t) {
  SearchUsers(session);
}

void Security(Session& session, uint16_t) {
  SetSecurity(session);
  // The record is redrawn after the security change, then the cursor is hidden for browsing.
  ShowRecord(session);
  SetCursorShape(session.screen, kHiddenCursor);
}

void Jump(Session& session, uint16_t digit) {
  // The digit rows list '0' to '9' as their character codes, so the key passed in casts straight
  // back to the typed digit.
  JumpToRecord(session, static_cast<char>(digit));
  SetCursorShape(session.screen, kHiddenCursor);
}

void PageOne(Session& session, uint16_t) {
  if (session.browse.ScreenPage != 1) ShowScreenPage(session, 1);
}

void PageTwo(Session& session, uint16_t) {
  if (session.browse.ScreenPage != 2) ShowScreenPage(session, 2);
}

void First(Session& session, uint16_t) {
  // These navigation handlers only set the index; nothing here redraws the record.
  session.browse.CurrentRecord = 0;
}

void Last(Session& session, uint16_t) {
  // The last index is one below the count; for example, 120 records give 119.
  session.browse.CurrentRecord = static_cast<uint16_t>(session.browse.RecordCount - 1);
}

void Previous(Session& session, uint16_t) {
  session.browse.CurrentRecord =
      PreviousRecord(session.browse.CurrentRecord, session.browse.RecordCount);
}

void Next(Session& session, uint16_t) {
  session.browse.CurrentRecord =
      NextRecord(session.browse.CurrentRecord, session.browse.RecordCount);
}

void TenBack(Session& session, uint16_t) {
  session.browse.CurrentRecord =
      TenRecordsBack(session.browse.CurrentRecord, session.browse.RecordCount);
}

void TenOn(Session& session, uint16_t) {
  session.browse.CurrentRecord =
      TenRecordsOn(session.browse.CurrentRecord, session.browse.RecordCount);
}

// Adapts a command that takes only the Session to the table's handler signature by dropping the
// key. Each instantiation is a separate function, so it can sit in the constexpr table.
template <void (*Command)(Session&)>
void Plain(Session& session, uint16_t) {
  Command(session);
}

// clang-format off
constexpr BrowseCommand kCommands[] = {
    {{key::F1}, help::kBrowse, Help, "Help"},
    {{key::F2}, help::kEditMode, Edit, "Edit"},
    {{key::F3}, kOwnHelpContext, Plain<ShowUserAnswers>, "Quest"},
    {{key::F4}, help::kSearch, Search, "Find"},
    {{key::F5}, help::kTrashcan, Plain<AddUserToTrashcan>, "Trash"},
    {{key::F6}, kOwnHelpContext, NewUser, "Add"},
    {{key::F7}, kOwnHelpContext, Plain<EditColors>, "Color"},
    {{key::F8, key::AltF}, kOwnHelpContext, Plain<EditFlags>, "Flags"},
    {{key::F9, key::AltA}, kOwnHelpContext, Plain<EditAttributes>, "Attr"},
    {{key::F10, key::AltX, key::Esc}, kOwnHelpContext, Quit, "Exit"},
    {{key::CtrlZ}, kOwnHelpContext, Suspend},
    {{key::ShiftF1}, help::kVip, Plain<AddUserToVipList>, "Vip"},
    {{key::ShiftF2}, kOwnHelpContext, Plain<CapitalizeCity>, "City"},
    {{key::ShiftF3}, kOwnHelpContext, Plain<CapitalizeAlias>, "Alias"},
    {{key::ShiftF4}, help::kSystemTotals, Plain<EditSystemTotals>, "Calls"},
    {{key::ShiftF5}, kOwnHelpContext, Plain<AskAnswerFile>, ".ASW"},
    {{key::ShiftF10}, kOwnHelpContext, Plain<AddExtraRecord>, "Extra"},
    {{key::AltS}, help::kSecurity, Security},
    {{key::AltD}, kOwnHelpContext, Plain<ToggleDeleted>},
    {{key::AltH}, help::kHistory, Plain<ShowUserHistory>},
    {{key::PgUp}, kOwnHelpContext, PageOne},
    {{key::PgDn}, kOwnHelpContext, PageTwo},
    {{key::Home, key::CtrlHome, key::CtrlPgUp}, kOwnHelpContext, First},
    {{key::End, key::CtrlEnd, key::CtrlPgDn}, kOwnHelpContext, Last},
    {{key::Up, key::Left, '-'}, kOwnHelpContext, Previous},
    {{key::Down, key::Right, '+'}, kOwnHelpContext, Next},
    {{key::CtrlLeft}, kOwnHelpContext, TenBack},
    {{key::CtrlRight}, kOwnHelpContext, TenOn},
    {{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}, help::kJumpTo, Jump},
    {{key::Mouse}, kOwnHelpContext, EditClickedField},
};
// clang-format on

}  // namespace

std::span<const BrowseCommand> BrowseCommands() {
  return kCommands;
}

// Key 0 marks an empty key-bar slot, so it never matches a row. Rows are scanned in table order
// and the first row holding the key wins.
const BrowseCommand* FindBrowseCommand(uint16_t key) {
  if (key == 0) return nullptr;
  for (const BrowseCommand& command : kCommands) {
    if (std::find(command.Keys.begin(), command.Keys.end(), key) != command.Keys.end()) {
      return &command;
    }
  }
  return nullptr;
}

void InstallBrowseKeyBars(Screen& screen) {
  constexpr uint16_t kBrowseBarKeys[] = {key::F1, key::F2, key::F3, key::F4, key::F5,
                                         key::F6, key::F7, key::F8, key::F9, key::F10};
  constexpr uint16_t kShiftBarKeys[] = {key::ShiftF1, key::ShiftF2, key::ShiftF3, key::ShiftF4,
                                        key::ShiftF5, key::ShiftF6, key::ShiftF7, key::ShiftF8,
                                        key::ShiftF9, key::ShiftF10};
  const auto fill = [](KeyBar& bar, const uint16_t(&keys)[10]) {
    for (int i = 0; i < 10; ++i) {
      const BrowseCommand* row = FindBrowseCommand(keys[i]);
      // A slot is labelled only when the key is its row's first key and the row has a label. F10
      // gets "Exit", while Esc and Alt-X share that row but never label a slot. Shift-F6 to
      // Shift-F9 have no rows, so their slots stay blank with key 0.
      const bool labelled = row != nullptr && row->Keys[0] == keys[i] && !row->BarLabel.empty();
      bar.Labels[i] = KeyBarLabel(i + 1, labelled ? row->BarLabel : std::string_view());
      bar.Keys[i] = labelled ? keys[i] : 0;
    }
  };
  // KeyBars is indexed with kKeyBarBrowse - 1 and kKeyBarShift - 1, so those bar numbers start at
  // 1.
  fill(screen.KeyBars[kKeyBarBrowse - 1], kBrowseBarKeys);
  fill(screen.KeyBars[kKeyBarShift - 1], kShiftBarKeys);
}

// Keys of the same command can get different names, as F8 and Alt-F do. Any key not listed,
// including F1 and all navigation keys, gets "editor".
const char* BrowseCommandName(uint16_t key) {
  switch (key) {
    case key::F2:
      return "F2 edit mode";
    case key::F6:
      return "F6 new user";
    case key::F7:
      return "F7 colours";
    case key::F8:
      return "F8 flags";
    case key::AltF:
      return "Alt-F flags";
    case key::F9:
      return "F9 attributes";
    case key::AltA:
      return "Alt-A attributes";
    case key::ShiftF2:
      return "Shift-F2 city capitalised";
    case key::ShiftF3:
      return "Shift-F3 alias capitalised";
    case key::ShiftF4:
      return "Shift-F4 system totals";
    case key::ShiftF10:
      return "Shift-F10 extra record";
    case key::AltS:
      return "Alt-S security";
    case key::AltD:
      return "Alt-D deleted";
    default:
      return "editor";
  }
}

}  // namespace vuvi
