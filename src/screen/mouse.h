#pragma once
// Mouse events as the screens see them. What has the meaning of a key becomes that key here:
// the wheel is Up/Down, a click on a key-bar cell is the key it names. A click that means a
// place stays key::Mouse, and the screen that drew the place reads where it went (Clicked).

#include <cstdint>
#include <optional>

#include "platform/key_codes.h"
#include "screen/screen.h"

namespace vuvi {

// The key a console code stands for: the code itself for keys, the key of a wheel turn or a
// key-bar click, key::Mouse for another left click (its cell in screen.Mouse), and nothing for
// the other buttons.
std::optional<uint16_t> TranslateMouse(Screen& screen, uint16_t code);

// True when code is a click and it went to the cell (column, row), both absolute from 1.
bool ClickedAt(const Screen& screen, uint16_t code, int column, int row);
// True when code is a click inside the rectangle of absolute cells.
bool ClickedIn(const Screen& screen, uint16_t code, int left, int top, int right, int bottom);
// True when code is a click inside the current text window (a popup's inside).
bool ClickedInWindow(const Screen& screen, uint16_t code);

}  // namespace vuvi
