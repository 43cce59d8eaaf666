/*
 * Lets the sysop switch the user's attribute marks in column 78 of the page on screen.
 * EditAttributes takes its items from EditableAttributeItems and edits one at a time, with arrows
 * around its mark, storing each result at once through SetAttribute. It then moves by the EditExit
 * the editor left: up and down wrap around, and a click on a mark jumps to that item and toggles
 * it. The Deleted bit of the user record gets its own editor, which recolours the label. On Esc,
 * FinishEditing compares the bits with the copies taken at entry and lets FinishRecordEdit ask,
 * write or reload.
 */
#include "commands/attributes_editor.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "data/extra_user_record.h"
#include "data/user_record.h"
#include "editor/attribute_panel.h"
#include "editor/record_display.h"
#include "editor/save_question.h"
#include "input/field_editors.h"
#include "input/field_keys.h"
#include "screen/help_contexts.h"
#include "screen/keys.h"
#include "screen/output.h"
#include "screen/pages.h"

namespace vuvi {
namespace {

constexpr int kMarkColumn = 78;
constexpr uint8_t kArrowAttr = 0x0F;
constexpr uint8_t kLabelAttr = 0x0B;  // the template's attribute column
constexpr uint8_t kDeletedLabelAttr = 0x0C;
constexpr uint8_t kMarkAttr = 0x0E;

void ShowArrows(Screen& screen, int row) {
  // The arrows stand one column on each side of the mark, at columns 77 and 79.
  WriteAt(screen, kMarkColumn - 1, row, kArrowAttr, "\x10");
  WriteAt(screen, kMarkColumn + 1, row, kArrowAttr, "\x11");
}

void HideArrows(Screen& screen, int row) {
  // Blanks in the label colour overwrite the arrows, so only the current item shows them.
  WriteAt(screen, kMarkColumn - 1, row, kLabelAttr, " ");
  WriteAt(screen, kMarkColumn + 1, row, kLabelAttr, " ");
}

// The Deleted item has an editor of its own: the label "Deleted" takes its colour from the
// value at once, as the browse screen shows it.
bool EditDeleted(Session& session, int row, bool deleted) {
  Screen& screen = session.screen;
  // The cursor is shown on the mark itself while this item is edited.
  SetCursorShape(screen, screen.NormalCursor);
  screen.CursorColumn = kMarkColumn;
  screen.CursorRow = row;
  for (;;) {
    // Both the label and the mark are redrawn on every pass, so a toggle shows before the next
    // key.
    WriteAt(screen, 60, row, deleted ? kDeletedLabelAttr : kLabelAttr, "Deleted");
    WriteAt(screen, kMarkColumn, row, kMarkAttr, deleted ? "\xFE" : "\xFA");
    const uint16_t code = GetFieldKey(screen, session.input);
    switch (code) {
      // A click returns the value unchanged with kExitClick; EditAttributes decides what the click
      // means.
      case key::Mouse:
        session.input.EditExit = kExitClick;
        return deleted;
      // Space and either horizontal arrow all flip the value, and the editor stays on the item.
      case ' ':
      case key::Left:
      case key::Right:
        deleted = !deleted;
        break;
      case key::Enter:
      case key::Tab:
      case key::Down:
        session.input.EditExit = kExitNext;
        return deleted;
      case key::Up:
      case key::ShiftTab:
        session.input.EditExit = kExitPrevious;
        return deleted;
      case key::Esc:
        session.input.EditExit = kExitEsc;
        return deleted;
      // Help returns to the same loop without leaving the item.
      case key::F1:
        if (screen.HelpHook) screen.HelpHook();
        break;
      default:
        break;
    }
  }
}

// Esc: unchanged bits need no question (and are reloaded all the same); Yes writes, No
// reloads and redraws. Returns the answer; kAnswerCancel goes on editing.
uint8_t FinishEditing(Session& session, uint8_t attribCopy, uint16_t attrib2Copy) {
  // Changed means either byte differs from its copy taken when editing began, not from any earlier
  // save.
  const bool unchanged =
      session.store.User.Attrib() == attribCopy && session.store.Extra.Attrib2() == attrib2Copy;
  return FinishRecordEdit(session, !unchanged, true).Answer;
}

}  // namespace

void EditAttributes(Session& session) {
  Screen& screen = session.screen;
  FieldInput& input = session.input;
  // Copied before any edit, so Esc compares against the bits as they were when F9 was pressed.
  const uint8_t attribCopy = session.store.User.Attrib();
  const uint16_t attrib2Copy = session.store.Extra.Attrib2();
  screen.HelpContext = help::kAttributes;
  ShowKeyBar(screen, kKeyBarEdit);

  const std::vector<AttributeItem> items = EditableAttributeItems(session);
  const int count = static_cast<int>(items.size());
  // current is 1-based, and items[current - 1] is the item being edited.
  int current = 1;
  uint8_t answer = kAnswerCancel;
  // The item whose mark is on an absolute cell, 1..count.
  const auto itemAt = [&items](int column, int row) -> std::optional<int> {
    // Only the mark column counts; the row is then matched against each item's Row.
    if (column != kMarkColumn) return std::nullopt;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].Row == row) return static_cast<int>(i) + 1;
    return std::nullopt;
  };
  // A click on a mark toggles it, and that item is edited from there on.
  const ClickPlaces clickable(
      input, [&itemAt](int column, int row) { return itemAt(column, row).has_value(); });
  // Only kAnswerCancel from FinishEditing keeps the loop running; any other answer leaves it.
  while (answer == kAnswerCancel) {
    session.browse.CurrentField = static_cast<uint8_t>(current);
    const AttributeItem& item = items[current - 1];
    ShowArrows(screen, item.Row);
    // The Deleted editor is used only for that bit in the user record, not for an extra-record bit
    // with the same value.
    const bool value =
        item.Bit == attrib::kDeleted && !item.InExtra
            ? EditDeleted(session, item.Row, AttributeIsSet(session, item))
            : EditCheck(screen, input, kMarkColumn, item.Row, AttributeIsSet(session, item));
    // Each result is stored as soon as its editor returns, so the Esc comparison sees every change
    // made so far.
    SetAttribute(session, item, value);
    HideArrows(screen, item.Row);

    switch (input.EditExit) {
      case kExitEsc:
        answer = FinishEditing(session, attribCopy, attrib2Copy);
        break;
      case kExitPrevious:
        // The walk wraps: with 13 items, Up on item 1 goes to item 13, and Down on item 13 goes
        // back to item 1.
        current = current == 1 ? count : current - 1;
        break;
      case kExitNext:
        current = current == count ? 1 : current + 1;
        break;
      case kExitClick:
        // The toggle happens here, after the editor's own value was stored; a click off the marks
        // leaves current unchanged, so the same item is edited again.
        if (const std::optional<int> clicked = itemAt(screen.Mouse.Column, screen.Mouse.Row)) {
          current = *clicked;
          SetAttribute(session, items[current - 1], !AttributeIsSet(session, items[current - 1]));
        }
        break;
      default:
        break;
    }
  }

  // The cursor is hidden and the browse key bar restored, whatever the answer was.
  SetCursorShape(screen, kHiddenCursor);
  ShowKeyBar(screen, kKeyBarBrowse);
}

}  // namespace vuvi
