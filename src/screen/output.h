#pragma once
// Lowest screen layer: absolute writes into the virtual screen and cursor shapes.

#include <cstdint>
#include <string_view>

#include "screen/screen.h"

namespace vuvi {

// Start-up: decides VideoSegment (B000h on a monochrome display, else B800h) and takes the
// terminal's cursor shape as the normal one.
void InitScreen(Screen& screen);

// Writes each character of text with attr into consecutive cells from (column, row), both from 1.
// Ignores the text window, does not move the cursor, wraps past column 80 onto the next row,
// writes nothing for an empty text.
void WriteAt(Screen& screen, int column, int row, uint8_t attr, std::string_view text);

void SetCursorShape(Screen& screen, uint16_t shape);
uint16_t GetCursorShape(Screen& screen);

}  // namespace vuvi
