#pragma once
// Lowest screen layer: absolute writes into the virtual screen, cursor shapes, idle courtesy.

#include <cstdint>
#include <string_view>

#include "screen/screen.h"

namespace vuvi {

// Start-up: decides VideoSegment (B000h on a monochrome display, else B800h), VideoOffset,
// DesqviewPresent and SnowCheck (both false on every modern terminal).
void InitScreen(Screen& screen);

// Writes each character of text with attr into consecutive cells from (column, row), both from 1.
// Ignores the text window, does not move the cursor, wraps past column 80 onto the next row,
// writes nothing for an empty text.
void WriteAt(Screen& screen, int column, int row, uint8_t attr, std::string_view text);

void SetCursorShape(Screen& screen, uint16_t shape);
uint16_t GetCursorShape(Screen& screen);

// Gives up the processor while idle. There is no multitasker to call: a no-op kept so that the
// idle passes read as they are meant to.
void ReleaseTimeSlice(Screen& screen);

// True when count is 0 or the first count bytes of a and b are equal.
bool SameBytes(const void* a, const void* b, uint16_t count);

}  // namespace vuvi
