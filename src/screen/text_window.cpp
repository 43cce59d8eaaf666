#include "screen/text_window.h"

#include <algorithm>

namespace vuvi {

namespace {

bool ValidRectangle(int x1, int y1, int x2, int y2) {
  return x1 >= 1 && y1 >= 1 && x2 <= kScreenColumns && y2 <= kScreenRows && x1 <= x2 && y1 <= y2;
}

void FillRow(Screen& screen, int fromColumn, int toColumn, int row) {
  for (int column = fromColumn; column <= toColumn; ++column)
    screen.Video.At(column, row) = Cell{' ', screen.TextAttr};
}

// Moves the cursor to column 1 of the next window row, scrolling the window up when the cursor
// is on its bottom row.
void NewLine(Screen& screen) {
  const TextWindow& w = screen.Window;
  screen.CursorColumn = w.X1;
  if (screen.CursorRow >= w.Y2) {
    ScrollWindowUp(screen);
    screen.CursorRow = w.Y2;
  } else {
    ++screen.CursorRow;
  }
}

// A framed popup only two rows high or two columns wide has an interior of no cells.
bool IsEmpty(const TextWindow& w) {
  return w.Width() < 1 || w.Height() < 1;
}

// Keeps the cursor inside the window, where every write at the cursor expects it.
void KeepCursorInWindow(Screen& screen) {
  const TextWindow& w = screen.Window;
  screen.CursorColumn = std::clamp(screen.CursorColumn, w.X1, w.X2);
  screen.CursorRow = std::clamp(screen.CursorRow, w.Y1, w.Y2);
}

// Writes text at the cursor; returns true when the last character filled the window's right
// edge, so that the cursor already stands at the start of the next line.
bool WriteAtCursor(Screen& screen, std::string_view text) {
  // Every byte is a character: texts come from user records, and a control byte in a name must
  // show as its glyph, never move the cursor.
  if (IsEmpty(screen.Window)) return false;
  KeepCursorInWindow(screen);
  bool wrapped = false;
  for (unsigned char c : text) {
    screen.Video.At(screen.CursorColumn, screen.CursorRow) = Cell{c, screen.TextAttr};
    wrapped = screen.CursorColumn >= screen.Window.X2;
    if (wrapped) {
      NewLine(screen);
    } else {
      ++screen.CursorColumn;
    }
  }
  return wrapped;
}

}  // namespace

void SetWindow(Screen& screen, int x1, int y1, int x2, int y2) {
  if (!ValidRectangle(x1, y1, x2, y2)) return;
  screen.Window = TextWindow{x1, y1, x2, y2};
  screen.CursorColumn = x1;
  screen.CursorRow = y1;
}

void ResetWindow(Screen& screen) {
  SetWindow(screen, 1, 1, kScreenColumns, kScreenRows);
}

void ClearWindow(Screen& screen) {
  const TextWindow& w = screen.Window;
  for (int row = w.Y1; row <= w.Y2; ++row) FillRow(screen, w.X1, w.X2, row);
  screen.CursorColumn = w.X1;
  screen.CursorRow = w.Y1;
}

void ClearToEndOfLine(Screen& screen) {
  if (IsEmpty(screen.Window)) return;
  KeepCursorInWindow(screen);
  FillRow(screen, screen.CursorColumn, screen.Window.X2, screen.CursorRow);
}

void WriteText(Screen& screen, std::string_view text) {
  WriteAtCursor(screen, text);
}

void WriteLine(Screen& screen, std::string_view text) {
  // A line that filled the window's width has moved to the next line already; ending it again
  // would leave an empty line behind it.
  if (!WriteAtCursor(screen, text)) NewLine(screen);
}

void GotoXY(Screen& screen, int x, int y) {
  const TextWindow& w = screen.Window;
  if (x < 1 || y < 1 || x > w.Width() || y > w.Height()) return;
  screen.CursorColumn = w.X1 + x - 1;
  screen.CursorRow = w.Y1 + y - 1;
}

int WhereX(const Screen& screen) {
  return screen.CursorColumn - screen.Window.X1 + 1;
}

int WhereY(const Screen& screen) {
  return screen.CursorRow - screen.Window.Y1 + 1;
}

void ScrollWindowUp(Screen& screen) {
  const TextWindow& w = screen.Window;
  if (IsEmpty(w)) return;
  for (int row = w.Y1; row < w.Y2; ++row)
    for (int column = w.X1; column <= w.X2; ++column)
      screen.Video.At(column, row) = screen.Video.At(column, row + 1);
  FillRow(screen, w.X1, w.X2, w.Y2);
}

void ScrollWindowDown(Screen& screen) {
  const TextWindow& w = screen.Window;
  if (IsEmpty(w)) return;
  for (int row = w.Y2; row > w.Y1; --row)
    for (int column = w.X1; column <= w.X2; ++column)
      screen.Video.At(column, row) = screen.Video.At(column, row - 1);
  FillRow(screen, w.X1, w.X2, w.Y1);
}

void Delay(Screen& screen, int ms) {
  screen.Present();
  screen.clock.Pause(ms);
}

std::vector<Cell> SaveRectangle(const Screen& screen, int x1, int y1, int x2, int y2) {
  std::vector<Cell> cells;
  if (!ValidRectangle(x1, y1, x2, y2)) return cells;
  cells.reserve(static_cast<size_t>((x2 - x1 + 1) * (y2 - y1 + 1)));
  for (int row = y1; row <= y2; ++row)
    for (int column = x1; column <= x2; ++column) cells.push_back(screen.Video.At(column, row));
  return cells;
}

void RestoreRectangle(Screen& screen, int x1, int y1, int x2, int y2,
                      const std::vector<Cell>& cells) {
  if (!ValidRectangle(x1, y1, x2, y2)) return;
  size_t i = 0;
  for (int row = y1; row <= y2; ++row)
    for (int column = x1; column <= x2; ++column) {
      if (i >= cells.size()) return;
      screen.Video.At(column, row) = cells[i++];
    }
}

}  // namespace vuvi
