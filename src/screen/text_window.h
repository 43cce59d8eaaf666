#pragma once
// The text-window kit that popups and prompts use: a current window, a text attribute and a
// window-relative cursor; clear, write at the cursor, scroll, save and restore rectangles.

#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace vuvi {

// Makes the absolute rectangle the current window and puts the cursor on its top-left cell.
void SetWindow(Screen& screen, int x1, int y1, int x2, int y2);
// Whole screen as the window.
void ResetWindow(Screen& screen);
// Clears the window with the text attribute; cursor to the window's top-left.
void ClearWindow(Screen& screen);
// Clears from the cursor to the window's right edge; the cursor stays.
void ClearToEndOfLine(Screen& screen);
// Writes text at the cursor in the text attribute; wraps at the window's right edge and scrolls
// the window up when the text passes its bottom row.
void WriteText(Screen& screen, std::string_view text);
// WriteText, then the cursor goes to column 1 of the next window row (scrolling at the bottom).
void WriteLine(Screen& screen, std::string_view text = {});
// Window-relative cursor moves; a position outside the window is ignored.
void GotoXY(Screen& screen, int x, int y);
int WhereX(const Screen& screen);
int WhereY(const Screen& screen);
// Scroll the window's lines by one: up moves every line up and blanks the bottom one.
void ScrollWindowUp(Screen& screen);
void ScrollWindowDown(Screen& screen);
// Shows the screen, then waits ms milliseconds on the clock.
void Delay(Screen& screen, int ms);

// Copies of screen rectangles (absolute corners), row by row.
std::vector<Cell> SaveRectangle(const Screen& screen, int x1, int y1, int x2, int y2);
void RestoreRectangle(Screen& screen, int x1, int y1, int x2, int y2,
                      const std::vector<Cell>& cells);

}  // namespace vuvi
