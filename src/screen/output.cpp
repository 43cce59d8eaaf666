#include "screen/output.h"

#include <cstring>

namespace vuvi {

void InitScreen(Screen& screen) {
  // Our console needs no retrace waits and there is no multitasker with a shadow buffer: the
  // only thing to decide is colour or monochrome, from what the display says it is.
  screen.VideoSegment = screen.console.Monochrome() ? kMonochromeSegment : kColourSegment;
  screen.VideoOffset = 0;
  screen.DesqviewPresent = false;
  screen.SnowCheck = false;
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

void ReleaseTimeSlice(Screen&) {}

bool SameBytes(const void* a, const void* b, uint16_t count) {
  return count == 0 || std::memcmp(a, b, count) == 0;
}

}  // namespace vuvi
