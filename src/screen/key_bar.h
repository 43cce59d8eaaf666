#pragma once
// The key bar on row 25: ten labels joined by "│", each standing for the key it names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vuvi {

// The bars ShowKeyBar draws: the browse bar, the browse bar with Shift held, the bars with Ctrl
// and with Alt held, and the bar of the modes that edit the record.
constexpr uint8_t kKeyBarBrowse = 1;
constexpr uint8_t kKeyBarShift = 2;
constexpr uint8_t kKeyBarCtrl = 3;
constexpr uint8_t kKeyBarAlt = 4;
constexpr uint8_t kKeyBarEdit = 5;
constexpr size_t kKeyBarCount = 5;

struct KeyBar {
  std::array<std::string, 10> Labels;
  std::array<uint16_t, 10> Keys{};  // 0 where the label stands for no key
};

// The label of cell `number` (1-10): the number, a blank and the text, padded to 7 columns
// (8 for the tenth, so that the bar fills 80 columns); the number alone when text is empty.
std::string KeyBarLabel(int number, std::string_view text);

// A bar whose cells show their numbers only and stand for no key.
KeyBar NumbersOnlyKeyBar();

// The bars a screen starts with: the browse and Shift bars are the application's to fill (from
// its command table); Ctrl and Alt show numbers only; the edit bar has Help and Esc.
std::array<KeyBar, kKeyBarCount> InitialKeyBars();

// The 80 columns of row 25.
std::string KeyBarText(const KeyBar& bar);

// The key a click on column (from 1) stands for; none on a separator or a label without a key.
std::optional<uint16_t> KeyBarKeyAt(const KeyBar& bar, int column);

}  // namespace vuvi
