#pragma once
// State shared by every field editor.

#include <cstdint>
#include <functional>
#include <utility>

#include "screen/screen.h"

namespace vuvi {

// How a field editor was left.
constexpr uint16_t kExitPrevious = 1;  // Up, Shift-Tab
constexpr uint16_t kExitNext = 2;      // Enter, Tab, Down
constexpr uint16_t kExitEsc = 3;
constexpr uint16_t kExitPgUp = 4;
constexpr uint16_t kExitPgDn = 5;
constexpr uint16_t kExitClick = 6;  // a click on a place ClickLeaves takes (screen.Mouse)

struct FieldInput {
  bool InsertMode = true;
  uint8_t EditAttr = 14;
  uint8_t DoneAttr = 14;
  uint16_t EditExit = 0;
  // Set by a mode whose other places can be clicked (edit mode's fields, the marks of the
  // flags and attributes): true for an absolute cell a click there leaves the field editor
  // for. Unset, or false for the cell, a click does nothing.
  std::function<bool(int column, int row)> ClickLeaves;
};

// Sets input.ClickLeaves for as long as it lives.
class ClickPlaces {
 public:
  ClickPlaces(FieldInput& input, std::function<bool(int, int)> leaves)
      : input_(input), saved_(std::exchange(input.ClickLeaves, std::move(leaves))) {}
  ~ClickPlaces() { input_.ClickLeaves = std::move(saved_); }
  ClickPlaces(const ClickPlaces&) = delete;
  ClickPlaces& operator=(const ClickPlaces&) = delete;

 private:
  FieldInput& input_;
  std::function<bool(int, int)> saved_;
};

// Gives one setting of the field input (the edit colour, insert mode …) another value for as
// long as it lives, then puts back the value it had.
template <typename T>
class ScopedSetting {
 public:
  ScopedSetting(T& setting, T value) : setting_(setting), saved_(std::exchange(setting, value)) {}
  ~ScopedSetting() { setting_ = saved_; }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  T& setting_;
  T saved_;
};

// Start-up: NormalCursor := the shape found at start-up; InsertCursor := 0407h on a colour
// screen, else 070Ch.
void InitFieldInput(Screen& screen);

}  // namespace vuvi
