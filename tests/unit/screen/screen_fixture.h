#pragma once
// A headless screen for the screen-layer tests: scripted keys, a clock standing at
// 3 February 1992, 09:05, and helpers that read rows back and turn the UTF-8 box drawing of
// the tests into code page 437.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/scripted_console.h"
#include "screen/screen.h"

namespace vuvi::test {

// UTF-8 text with ASCII and the box-drawing characters of the screens -> code page 437.
inline std::string Cp437(std::string_view utf8) {
  static constexpr std::pair<char32_t, uint8_t> kGlyphs[] = {
      {U'═', 0xCD}, {U'║', 0xBA}, {U'╔', 0xC9}, {U'╗', 0xBB}, {U'╚', 0xC8},
      {U'╝', 0xBC}, {U'╠', 0xCC}, {U'╣', 0xB9}, {U'╡', 0xB5}, {U'╞', 0xC6},
      {U'╤', 0xD1}, {U'╧', 0xCF}, {U'╢', 0xB6}, {U'─', 0xC4}, {U'│', 0xB3},
      {U'├', 0xC3}, {U'└', 0xC0}, {U'┌', 0xDA}, {U'┐', 0xBF}, {U'┘', 0xD9}};
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    const int extra = lead >= 0xE0 ? 2 : 1;
    char32_t cp = lead & (extra == 2 ? 0x0F : 0x1F);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    bool found = false;
    for (auto [glyph, code] : kGlyphs) {
      if (glyph == cp) {
        out += static_cast<char>(code);
        found = true;
      }
    }
    if (!found)
      ADD_FAILURE() << "no code-page-437 glyph in the test table for U+" << std::hex
                    << static_cast<uint32_t>(cp);
  }
  return out;
}

// Characters of row, columns from..to.
inline std::string RowText(const VideoMemory& video, int row, int from = 1,
                           int to = kScreenColumns) {
  std::string text;
  for (int column = from; column <= to; ++column)
    text += static_cast<char>(video.At(column, row).Char);
  return text;
}
inline std::string RowText(const Screen& screen, int row, int from = 1, int to = kScreenColumns) {
  return RowText(screen.Video, row, from, to);
}

// True when every cell of row, columns from..to, has attr.
inline bool RowHasAttr(const Screen& screen, int row, int from, int to, uint8_t attr) {
  for (int column = from; column <= to; ++column)
    if (screen.Video.At(column, row).Attr != attr) return false;
  return true;
}

class ScreenTest : public ::testing::Test {
 protected:
  FixedClock clock{DateTime{1992, 2, 3, 9, 5, 0, 0}};
  ScriptedConsole console;
  Screen screen{console, clock};
};

}  // namespace vuvi::test
