#include "input/field_input.h"

#include "input/field_keys.h"
#include "screen/keys.h"
#include "screen/output.h"

namespace vuvi {

void InitFieldInput(Screen& screen) {
  screen.NormalCursor = GetCursorShape(screen);
  screen.InsertCursor = screen.IsColour() ? 0x0407 : 0x070C;
}

uint16_t ExitCodeOf(uint16_t code) {
  switch (code) {
    case key::Up:
    case key::ShiftTab:
      return kExitPrevious;
    case key::Enter:
    case key::Tab:
    case key::Down:
      return kExitNext;
    case key::Esc:
      return kExitEsc;
    case key::PgUp:
      return kExitPgUp;
    case key::PgDn:
      return kExitPgDn;
    case key::Mouse:
      return kExitClick;
    default:
      return 0;
  }
}

uint16_t GetFieldKey(Screen& screen, const FieldInput& input) {
  for (;;) {
    const uint16_t code = GetKey(screen);
    if (code != key::Mouse) return code;
    if (input.ClickLeaves && input.ClickLeaves(screen.Mouse.Column, screen.Mouse.Row)) return code;
  }
}

void PlaceCursor(Screen& screen, int column, int row) {
  // The cursor may stand just right of a field that ends on the last column; the screen has
  // no cell there, so it stays on the last one.
  screen.CursorColumn = column < 1 ? 1 : (column > kScreenColumns ? kScreenColumns : column);
  screen.CursorRow = row < 1 ? 1 : (row > kScreenRows ? kScreenRows : row);
}

void ShowEditCursor(Screen& screen, const FieldInput& input) {
  SetCursorShape(screen, input.InsertMode ? screen.InsertCursor : screen.NormalCursor);
}

void CallHelp(Screen& screen) {
  if (screen.HelpHook) screen.HelpHook();
}

}  // namespace vuvi
