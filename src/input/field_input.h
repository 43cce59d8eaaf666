#pragma once
// State shared by every field editor.

#include <cstdint>

#include "screen/screen.h"

namespace vuvi {

// How a field editor was left.
constexpr uint16_t kExitPrevious = 1;  // Up, Shift-Tab
constexpr uint16_t kExitNext = 2;      // Enter, Tab, Down
constexpr uint16_t kExitEsc = 3;
constexpr uint16_t kExitPgUp = 4;
constexpr uint16_t kExitPgDn = 5;

struct FieldInput {
  bool InsertMode = true;
  uint8_t EditAttr = 14;
  uint8_t DoneAttr = 14;
  uint16_t EditExit = 0;
};

// Start-up: NormalCursor := the shape found at start-up; InsertCursor := 0407h on a colour
// screen, else 070Ch.
void InitFieldInput(Screen& screen);

}  // namespace vuvi
