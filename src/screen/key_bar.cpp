/*
 * Builds the five key bars a screen starts with and turns a bar into its row-25 text. KeyBarKeyAt
 * walks the same layout of labels and single separator columns, so a click maps back to the cell
 * it landed on.
 */
#include "screen/key_bar.h"

#include "platform/key_codes.h"

namespace vuvi {

std::string KeyBarLabel(int number, std::string_view text) {
  std::string label = std::to_string(number);
  if (!text.empty()) {
    label += ' ';
    label += text;
  }
  // Nine cells of 7, one of 8 and nine separators make 80 columns; a longer label is not cut.
  const size_t width = number == 10 ? 8 : 7;
  if (label.size() < width) label.append(width - label.size(), ' ');
  return label;
}

KeyBar NumbersOnlyKeyBar() {
  KeyBar bar;
  for (int i = 0; i < 10; ++i) bar.Labels[i] = KeyBarLabel(i + 1, "");
  return bar;
}

std::array<KeyBar, kKeyBarCount> InitialKeyBars() {
  std::array<KeyBar, kKeyBarCount> bars;
  for (KeyBar& bar : bars) bar = NumbersOnlyKeyBar();
  KeyBar& edit = bars[kKeyBarEdit - 1];
  edit.Labels[0] = KeyBarLabel(1, "Help");
  edit.Keys[0] = key::F1;
  edit.Labels[9] = "ESC Exit";
  edit.Keys[9] = key::Esc;
  return bars;
}

std::string KeyBarText(const KeyBar& bar) {
  std::string text;
  for (const std::string& label : bar.Labels) {
    if (!text.empty()) text += '\xB3';
    text += label;
  }
  return text;
}

std::optional<uint16_t> KeyBarKeyAt(const KeyBar& bar, int column) {
  // With 7-wide labels, columns 1-7 are cell 1, column 8 is a separator and 9-15 are cell 2.
  int start = 1;
  for (size_t i = 0; i < bar.Labels.size(); ++i) {
    const int end = start + static_cast<int>(bar.Labels[i].size());
    if (column >= start && column < end) {
      return bar.Keys[i] != 0 ? std::optional<uint16_t>(bar.Keys[i]) : std::nullopt;
    }
    start = end + 1;  // the separator
  }
  return std::nullopt;
}

}  // namespace vuvi
