#include "screen/output.h"

namespace vuvi {

void InitScreen(Screen& screen) {
  // The only thing to decide is colour or monochrome, from what the display says it is.
  screen.VideoSegment = screen.console.Monochrome() ? kMonochromeSegment : kColourSegment;
  screen.CursorShape = screen.console.StartupCursorShape();
}

void WriteAt(Screen& screen, int column, int row, uint8_t attr, std::string_view text) {
  constexpr int kCellCount = kScreenColumns * kScreenRows;
  int cell = (row - 1) * kScreenColumns + (column - 1);
  for (unsigned char c : text) {
    // A text running past column 80 continues on the next row; past the last cell it stops,
    // so a caller can never write outside the screen.
    if (cell >= kCellCount) break;
    if (cell >= 0) screen.Video.Cells[cell] = Cell{c, attr};
    ++cell;
  }
}

void SetCursorShape(Screen& screen, uint16_t shape) {
  screen.CursorShape = shape;
}

uint16_t GetCursorShape(Screen& screen) {
  return screen.CursorShape;
}

}  // namespace vuvi
