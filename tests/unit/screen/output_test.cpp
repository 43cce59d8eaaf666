/*
 * Checks screen start-up and WriteAt, which writes text at absolute screen positions. WriteAt runs
 * on past column 80 into the next row, stops after the last cell of row 25, ignores the text
 * window and leaves the cursor where it was.
 */
#include "screen/output.h"

#include <gtest/gtest.h>

#include "screen/text_window.h"
#include "screen_fixture.h"

namespace vuvi::test {
namespace {

using OutputTest = ScreenTest;

TEST_F(OutputTest, InitScreenChoosesTheSegmentByTheDisplayAndTakesTheStartupCursor) {
  struct Case {
    bool monochrome;
    uint16_t segment;
  };
  // Each display kind gets its own console and Screen. The startup cursor shape 0x0B0C is read
  // back until SetCursorShape changes it.
  for (Case c : {Case{false, kColourSegment}, Case{true, kMonochromeSegment}}) {
    ScriptedConsole display;
    display.SetMonochrome(c.monochrome);
    display.SetStartupCursorShape(0x0B0C);
    Screen s(display, clock);
    InitScreen(s);
    EXPECT_EQ(s.VideoSegment, c.segment);
    EXPECT_EQ(s.IsColour(), !c.monochrome);
    EXPECT_EQ(GetCursorShape(s), 0x0B0C);
    SetCursorShape(s, kHiddenCursor);
    EXPECT_EQ(GetCursorShape(s), kHiddenCursor);
  }
}

TEST_F(OutputTest, WriteAtPastColumn80ContinuesOnTheNextRow) {
  // Columns 75 to 80 take six characters, which leaves four for row 4.
  WriteAt(screen, 75, 3, 0x1E, "ABCDEFGHIJ");
  EXPECT_EQ(RowText(screen, 3, 75, 80), "ABCDEF");
  EXPECT_EQ(RowText(screen, 4, 1, 5), "GHIJ ");
  EXPECT_TRUE(RowHasAttr(screen, 3, 75, 80, 0x1E));
  EXPECT_TRUE(RowHasAttr(screen, 4, 1, 4, 0x1E));
  EXPECT_EQ(screen.Video.At(5, 4), Cell{});
  EXPECT_EQ(screen.Video.At(74, 3), Cell{});
}

TEST_F(OutputTest, WriteAtOfAnEmptyTextWritesNothing) {
  const VideoMemory before = screen.Video;
  WriteAt(screen, 10, 10, 0x4F, "");
  EXPECT_EQ(screen.Video, before);
}

TEST_F(OutputTest, WriteAtStopsAtTheEndOfTheScreen) {
  WriteAt(screen, 75, 25, 0x70, "0123456789");
  EXPECT_EQ(RowText(screen, 25, 75, 80), "012345");
  // Nothing wrapped round to the top of the screen.
  EXPECT_EQ(RowText(screen, 1, 1, 4), "    ");
  EXPECT_TRUE(RowHasAttr(screen, 1, 1, 4, 0x07));
}

TEST_F(OutputTest, WriteAtIgnoresTheTextWindowAndLeavesTheCursor) {
  SetWindow(screen, 20, 10, 30, 12);
  GotoXY(screen, 3, 2);
  WriteAt(screen, 1, 1, 0x0F, "Top left");
  EXPECT_EQ(RowText(screen, 1, 1, 8), "Top left");
  // Cursor 3,2 in the window starting at 20,10 is absolute column 22, row 11, and the write leaves
  // it there.
  EXPECT_EQ(screen.CursorColumn, 22);
  EXPECT_EQ(screen.CursorRow, 11);
}

}  // namespace
}  // namespace vuvi::test
