#pragma once
// A mouse report as the terminal sends it with button reporting on: which button went down
// or which way the wheel turned, on which cell, with which modifier keys.

#include <cstdint>

namespace vuvi {

struct MouseEvent {
  enum class Action : uint8_t { Press, WheelUp, WheelDown };
  Action Kind = Action::Press;
  int Button = 0;  // pressed button: 0 left, 1 middle, 2 right
  int Column = 0;  // the cell, from 1 at the top left
  int Row = 0;
  int Mods = 0;  // kitty-style modifier bits: 1 Shift, 2 Alt, 4 Ctrl
  bool operator==(const MouseEvent&) const = default;
};

}  // namespace vuvi
