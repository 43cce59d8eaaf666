#pragma once
// A headless screen for the field editors: scripted keys, a fixed clock, and readers for the
// cells of the virtual screen.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "input/field_input.h"
#include "platform/clock.h"
#include "platform/scripted_console.h"
#include "screen/keys.h"
#include "screen/output.h"
#include "screen/screen.h"

namespace vuvi::test {

// Cursor shapes that differ from each other, so a test can tell them apart.
constexpr uint16_t kTestNormalCursor = 0x0607;
constexpr uint16_t kTestInsertCursor = 0x0407;

// One step of a key script: a key code, or a text whose characters are typed one key each.
struct KeyStep {
  KeyStep(int code) : codes{static_cast<uint16_t>(code)} {}
  KeyStep(const char* text) {
    for (const char* c = text; *c != 0; ++c) codes.push_back(static_cast<unsigned char>(*c));
  }
  std::vector<uint16_t> codes;
};
inline std::vector<uint16_t> Keys(std::initializer_list<KeyStep> steps) {
  std::vector<uint16_t> codes;
  for (const KeyStep& step : steps) codes.insert(codes.end(), step.codes.begin(), step.codes.end());
  return codes;
}

class InputTest : public ::testing::Test {
 protected:
  InputTest() {
    InitScreen(screen);
    InitFieldInput(screen);
  }

  // Characters of the screen from (column, row), as code page 437 bytes.
  std::string Text(int column, int row, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i)
      text += static_cast<char>(screen.Video.At(column + i, row).Char);
    return text;
  }
  uint8_t Char(int column, int row) const { return screen.Video.At(column, row).Char; }
  uint8_t Attr(int column, int row) const { return screen.Video.At(column, row).Attr; }
  // True when every cell from (column, row) on has attr.
  bool AllAttr(int column, int row, int length, uint8_t attr) const {
    for (int i = 0; i < length; ++i)
      if (Attr(column + i, row) != attr) return false;
    return true;
  }

  void Script(const std::vector<uint16_t>& codes) {
    for (uint16_t code : codes) console.Key(code);
  }

  ScriptedConsole console;
  FixedClock clock{DateTime{1992, 2, 3, 9, 5, 0, 0}};
  Screen screen{console, clock};
  FieldInput input;
};

}  // namespace vuvi::test
