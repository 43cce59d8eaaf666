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
  for (Case c : {Case{false, kColourSegment}, Case{true, kMonochromeSegment}}) {
    ScriptedConsole display;
    display.SetMonochrome(c.monochrome);
    display.SetStartupCursorShape(0x0B0C);
    Screen s(display, clock);
    s.SnowCheck = true;
    s.DesqviewPresent = true;
    s.VideoOffset = 0x1000;
    InitScreen(s);
    EXPECT_EQ(s.VideoSegment, c.segment);
    EXPECT_EQ(s.IsColour(), !c.monochrome);
    EXPECT_EQ(s.VideoOffset, 0);
    EXPECT_FALSE(s.SnowCheck);
    EXPECT_FALSE(s.DesqviewPresent);
    EXPECT_EQ(GetCursorShape(s), 0x0B0C);
    SetCursorShape(s, kHiddenCursor);
    EXPECT_EQ(GetCursorShape(s), kHiddenCursor);
  }
}

TEST_F(OutputTest, WriteAtPastColumn80ContinuesOnTheNextRow) {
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
  EXPECT_EQ(screen.CursorColumn, 22);
  EXPECT_EQ(screen.CursorRow, 11);
}

TEST(SameBytesTest, ComparesTheFirstCountBytes) {
  const uint8_t a[] = {1, 2, 3, 4};
  const uint8_t b[] = {1, 2, 3, 9};
  const uint8_t c[] = {9, 9, 9, 9};
  EXPECT_TRUE(SameBytes(a, b, 3));
  EXPECT_FALSE(SameBytes(a, b, 4));
  EXPECT_FALSE(SameBytes(a, c, 1));
  EXPECT_TRUE(SameBytes(a, c, 0));
}

}  // namespace
}  // namespace vuvi::test
