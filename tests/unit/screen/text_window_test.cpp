/*
 * Checks windowed text output against a 5 x 3 window at columns 10 to 14, rows 5 to 7, set over a
 * background of '.' cells in attribute 0x01. Each test drives the window calls on the fixture's
 * screen and reads cells back with RowText and RowHasAttr. Most tests end by confirming that
 * nothing outside the window changed. WhereX and WhereY are window-relative and 1-based, so (1, 1)
 * is absolute column 10, row 5.
 */
#include "screen/text_window.h"

#include <gtest/gtest.h>

#include "screen/output.h"
#include "screen_fixture.h"

namespace vuvi::test {
namespace {

class TextWindowTest : public ScreenTest {
 protected:
  // The whole screen is painted first so that any write landing outside the window shows up as a
  // changed cell; tests then start with the cursor at the window's top-left and TextAttr 0x1F.
  void SetUp() override {
    // A recognisable background round a 5 x 3 window at (10, 5)-(14, 7).
    for (Cell& cell : screen.Video.Cells) cell = Cell{'.', 0x01};
    SetWindow(screen, 10, 5, 14, 7);
    screen.TextAttr = 0x1F;
  }
  // Compares every cell outside the window rectangle with the background SetUp painted; any stray
  // write, clear or scroll beyond the window makes it false.
  bool OutsideWindowUntouched() const {
    for (int row = 1; row <= kScreenRows; ++row)
      for (int column = 1; column <= kScreenColumns; ++column) {
        bool inside = column >= 10 && column <= 14 && row >= 5 && row <= 7;
        if (!inside && !(screen.Video.At(column, row) == Cell{'.', 0x01})) return false;
      }
    return true;
  }
};

TEST_F(TextWindowTest, SetWindowPutsTheCursorTopLeftAndRejectsBadRectangles) {
  EXPECT_EQ(screen.Window, (TextWindow{10, 5, 14, 7}));
  EXPECT_EQ(WhereX(screen), 1);
  EXPECT_EQ(WhereY(screen), 1);
  EXPECT_EQ(screen.CursorColumn, 10);
  EXPECT_EQ(screen.CursorRow, 5);
  // Columns 0 and 81 and row 26 lie beyond the screen, and the second rectangle has its left edge
  // right of its right edge; both calls must leave the earlier window in place.
  SetWindow(screen, 0, 1, 81, 26);
  SetWindow(screen, 20, 5, 10, 7);
  EXPECT_EQ(screen.Window, (TextWindow{10, 5, 14, 7}));
  ResetWindow(screen);
  EXPECT_EQ(screen.Window, TextWindow{});
}

TEST_F(TextWindowTest, WriteTextWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  // Seventeen letters in a 5-wide, 3-high window: ABCDE, FGHIJ and KLMNO fill the three rows, then
  // PQ wraps to a fourth line, which scrolls ABCDE out and leaves the cursor at column 3 of the
  // bottom row.
  WriteText(screen, "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(RowText(screen, 5, 10, 14), "FGHIJ");
  EXPECT_EQ(RowText(screen, 6, 10, 14), "KLMNO");
  // The blanks after PQ come from the scroll, which fills the new bottom line with the current
  // TextAttr, 0x1F.
  EXPECT_EQ(RowText(screen, 7, 10, 14), "PQ   ");
  EXPECT_TRUE(RowHasAttr(screen, 7, 10, 14, 0x1F));
  EXPECT_EQ(WhereX(screen), 3);
  EXPECT_EQ(WhereY(screen), 3);
  EXPECT_TRUE(OutsideWindowUntouched());
}

TEST_F(TextWindowTest, ControlBytesAreShownAsCharacters) {
  // Each of the four bytes takes one column, so the cursor only advances from 1 to 5: no return,
  // line feed, backspace or bell takes effect.
  WriteText(screen, std::string("\r\n\b\a", 4));
  EXPECT_EQ(RowText(screen, 5, 10, 13), std::string("\r\n\b\a", 4));
  EXPECT_EQ(WhereX(screen), 5);
}

TEST_F(TextWindowTest, WriteLineEndsTheLineOnce) {
  WriteLine(screen, "AB");
  EXPECT_EQ(WhereX(screen), 1);
  EXPECT_EQ(WhereY(screen), 2);
  // A line as wide as the window has reached the next line by itself.
  WriteLine(screen, "CDEFG");
  EXPECT_EQ(WhereY(screen), 3);
  // A line break on the bottom row scrolls the window: AB leaves the top, CDEFG moves up from
  // absolute row 6 to row 5, and WhereY stays 3.
  WriteLine(screen);
  EXPECT_EQ(WhereY(screen), 3);  // scrolled
  EXPECT_EQ(RowText(screen, 5, 10, 14), "CDEFG");
  EXPECT_TRUE(OutsideWindowUntouched());
}

TEST_F(TextWindowTest, GotoOutsideTheWindowIsIgnored) {
  // GotoXY is window-relative, so (5, 3) is the bottom-right cell, absolute (14, 7).
  GotoXY(screen, 5, 3);
  EXPECT_EQ(screen.CursorColumn, 14);
  EXPECT_EQ(screen.CursorRow, 7);
  // Each pair lies one step outside the window on a single axis; every such call must leave the
  // cursor at (5, 3).
  for (auto [x, y] : {std::pair{0, 1}, {6, 1}, {1, 0}, {1, 4}}) {
    GotoXY(screen, x, y);
    EXPECT_EQ(WhereX(screen), 5);
    EXPECT_EQ(WhereY(screen), 3);
  }
}

TEST_F(TextWindowTest, ClearingUsesTheTextAttribute) {
  screen.TextAttr = 0x4E;
  ClearWindow(screen);
  for (int row = 5; row <= 7; ++row) {
    EXPECT_EQ(RowText(screen, row, 10, 14), "     ");
    EXPECT_TRUE(RowHasAttr(screen, row, 10, 14, 0x4E));
  }
  EXPECT_EQ(WhereX(screen), 1);
  EXPECT_EQ(WhereY(screen), 1);
  EXPECT_TRUE(OutsideWindowUntouched());

  screen.TextAttr = 0x1F;
  // Ten characters fill window rows 1 and 2; clearing from column 3 of row 2 keeps "YY", blanks
  // absolute columns 12 to 14 in the new attribute 0x70, and leaves the cursor where it was.
  WriteText(screen, "XXXXXYYYYY");
  GotoXY(screen, 3, 2);
  screen.TextAttr = 0x70;
  ClearToEndOfLine(screen);
  EXPECT_EQ(RowText(screen, 6, 10, 14), "YY   ");
  EXPECT_TRUE(RowHasAttr(screen, 6, 12, 14, 0x70));
  EXPECT_EQ(WhereX(screen), 3);
  EXPECT_TRUE(OutsideWindowUntouched());
}

TEST_F(TextWindowTest, ScrollingMovesTheWindowLinesOnly) {
  // This leaves AAAAA, BBBBB and CCCC in the three rows; scrolling down inserts a blank top line
  // and pushes CCCC out.
  WriteText(screen, "AAAAABBBBBCCCC");
  ScrollWindowDown(screen);
  EXPECT_EQ(RowText(screen, 5, 10, 14), "     ");
  EXPECT_EQ(RowText(screen, 6, 10, 14), "AAAAA");
  EXPECT_EQ(RowText(screen, 7, 10, 14), "BBBBB");
  // Two upward scrolls drop AAAAA and move BBBBB to the top, leaving blank lines in TextAttr below
  // it.
  ScrollWindowUp(screen);
  ScrollWindowUp(screen);
  EXPECT_EQ(RowText(screen, 5, 10, 14), "BBBBB");
  EXPECT_EQ(RowText(screen, 6, 10, 14), "     ");
  EXPECT_TRUE(RowHasAttr(screen, 7, 10, 14, 0x1F));
  EXPECT_TRUE(OutsideWindowUntouched());
}

TEST_F(TextWindowTest, DelayShowsTheScreenThenWaitsOnTheClock) {
  WriteText(screen, "Hi");
  // Delay presents the video memory once, and the whole wait is recorded on the fixture's clock.
  Delay(screen, 1500);
  EXPECT_EQ(console.PresentCount(), 1);
  EXPECT_EQ(console.LastFrame(), screen.Video);
  EXPECT_EQ(clock.TotalPausedMs(), 1500);
}

TEST_F(TextWindowTest, SavedRectangleComesBackExactly) {
  // WriteAt takes absolute coordinates regardless of the window, so "abc" lands at columns 2 to 4
  // of row 2.
  WriteAt(screen, 2, 2, 0x2A, "abc");
  // The 4 x 3 rectangle is stored row by row, so row 2, column 2 sits at index 1 * 4 + 1 = 5.
  const std::vector<Cell> saved = SaveRectangle(screen, 1, 1, 4, 3);
  ASSERT_EQ(saved.size(), 12u);
  EXPECT_EQ(saved[5], (Cell{'a', 0x2A}));
  // Six columns are overwritten so that column 5, just outside the saved rectangle, shows the
  // restore stops at the rectangle's edge.
  for (int row = 1; row <= 3; ++row) WriteAt(screen, 1, row, 0x07, "xxxxxx");
  RestoreRectangle(screen, 1, 1, 4, 3, saved);
  EXPECT_EQ(RowText(screen, 2, 1, 4), ".abc");
  EXPECT_EQ(screen.Video.At(5, 1).Char, 'x');
  RestoreRectangle(screen, 1, 1, 80, 25, {});  // too few cells: nothing beyond them
  EXPECT_EQ(RowText(screen, 2, 1, 4), ".abc");
}

}  // namespace
}  // namespace vuvi::test
