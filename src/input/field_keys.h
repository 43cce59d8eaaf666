#pragma once
// Helpers shared by the line editor and the typed field editors.

#include <cstdint>

#include "input/field_input.h"

namespace vuvi {

// The EditExit code of a key that ends a field editor (Up, Shift-Tab, Enter, Tab, Down, Esc,
// PgUp, PgDn, a click), or 0 for any other key.
uint16_t ExitCodeOf(uint16_t code);

// The next key for a field editor: a click is passed on (as key::Mouse, whose exit code is
// kExitClick) only where input.ClickLeaves takes its cell; other clicks do nothing.
uint16_t GetFieldKey(Screen& screen, const FieldInput& input);

// Puts the cursor on an absolute cell, kept on the screen.
void PlaceCursor(Screen& screen, int column, int row);

// InsertCursor while typing inserts, NormalCursor while it overwrites.
void ShowEditCursor(Screen& screen, const FieldInput& input);

// F1 inside an editor: the help hook, when one is set.
void CallHelp(Screen& screen);

}  // namespace vuvi
