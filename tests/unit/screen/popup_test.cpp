/*
 * Tests OpenPopup and ClosePopup on a background in which every cell differs. Opening saves what
 * lies under the rectangle, draws a double frame with a centred title and makes the interior the
 * text window. An attribute of -1 instead leaves the popup unframed and makes the whole rectangle
 * the window. A framed popup opened over another turns the lower frame single-line where it stays
 * visible. Closing puts back the saved cells, window, cursor and attribute, and with no popup open
 * it does nothing.
 */
#include "screen/popup.h"

#include <gtest/gtest.h>

#include "screen/output.h"
#include "screen/text_window.h"
#include "screen_fixture.h"

namespace vuvi::test {
namespace {

class PopupTest : public ScreenTest {
 protected:
  void SetUp() override {
    // A background in which every cell differs, so a wrong restore cannot go unseen.
    for (size_t i = 0; i < screen.Video.Cells.size(); ++i)
      screen.Video.Cells[i] =
          Cell{static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(i % 7 + 1)};
  }
  uint8_t Ch(int column, int row) const { return screen.Video.At(column, row).Char; }
  uint8_t At(int column, int row) const { return screen.Video.At(column, row).Attr; }

  // Checks the frame of the rectangle: corners, lines and sides of a set in frameAttr.
  void ExpectFrame(int x1, int y1, int x2, int y2, bool doubleLine, uint8_t frameAttr) {
    // The six characters are, in order: top-left, horizontal, top-right, vertical, bottom-left and
    // bottom-right. The top line between the corners is not checked, because the title sits there.
    const std::string set = doubleLine ? Cp437("╔═╗║╚╝") : Cp437("┌─┐│└┘");
    auto code = [&](int i) { return static_cast<uint8_t>(set[i]); };
    EXPECT_EQ(Ch(x1, y1), code(0));
    EXPECT_EQ(Ch(x2, y1), code(2));
    EXPECT_EQ(Ch(x1, y2), code(4));
    EXPECT_EQ(Ch(x2, y2), code(5));
    for (int x = x1 + 1; x < x2; ++x) EXPECT_EQ(Ch(x, y2), code(1)) << "bottom at " << x;
    for (int y = y1 + 1; y < y2; ++y) {
      EXPECT_EQ(Ch(x1, y), code(3)) << "left side at " << y;
      EXPECT_EQ(Ch(x2, y), code(3)) << "right side at " << y;
    }
    EXPECT_TRUE(RowHasAttr(screen, y2, x1, x2, frameAttr));
    EXPECT_EQ(At(x1, y1), frameAttr);
    EXPECT_EQ(At(x2, y1), frameAttr);
  }
};

TEST_F(PopupTest, FramedPopupDrawsACentredTitleAndMakesTheInteriorTheWindow) {
  OpenPopup(screen, 18, 8, 52, 10, " New Security ", 0x71, 0x70);
  ExpectFrame(18, 8, 52, 10, true, 0x70);
  // A 14-character title in a 35-cell top line starts (35 - 14) / 2 = 10 cells in, at column 28,
  // with frame line on both sides.
  EXPECT_EQ(RowText(screen, 8, 28, 41), " New Security ");
  EXPECT_TRUE(RowHasAttr(screen, 8, 28, 41, 0x71));
  EXPECT_EQ(Ch(27, 8), 0xCD);
  EXPECT_EQ(Ch(42, 8), 0xCD);
  EXPECT_EQ(screen.Window, (TextWindow{19, 9, 51, 9}));
  // The cursor stays on the rectangle's top-left cell; the interior is not cleared.
  EXPECT_EQ(screen.CursorColumn, 18);
  EXPECT_EQ(screen.CursorRow, 8);
  // Interior cell 19,9 still holds background index 8 * 80 + 18, so the interior was not cleared.
  EXPECT_EQ(Ch(19, 9), 'A' + ((8 * 80 + 18) % 26));
}

TEST_F(PopupTest, NestedPopupTurnsTheLowerFrameSingleAndClosingRestoresExactly) {
  const VideoMemory original = screen.Video;
  OpenPopup(screen, 10, 5, 40, 10, " Alpha ", 0x71, 0x70);
  screen.TextAttr = 0x70;
  ClearWindow(screen);
  WriteText(screen, "lower popup text");
  const VideoMemory withLower = screen.Video;

  // Beta covers columns 20 to 50 and rows 8 to 12. So only the uncovered parts of Alpha's frame
  // are checked: its right side on rows 6-7 and its bottom on columns 10-19.
  OpenPopup(screen, 20, 8, 50, 12, " Beta ", 0x4E, 0x4F);
  // The lower frame, where the upper popup does not cover it, is single-line now.
  EXPECT_EQ(RowText(screen, 5, 10, 21), Cp437("┌───────────"));
  EXPECT_EQ(RowText(screen, 5, 29, 40), Cp437("───────────┐"));
  EXPECT_EQ(RowText(screen, 10, 10, 19), Cp437("└─────────"));
  for (int y = 6; y <= 9; ++y) EXPECT_EQ(Ch(10, y), 0xB3) << y;
  for (int y = 6; y <= 7; ++y) EXPECT_EQ(Ch(40, y), 0xB3) << y;
  EXPECT_TRUE(RowHasAttr(screen, 5, 10, 40, 0x70));
  EXPECT_TRUE(RowHasAttr(screen, 10, 10, 19, 0x70));
  EXPECT_EQ(RowText(screen, 5, 22, 28), " Alpha ");
  EXPECT_TRUE(RowHasAttr(screen, 5, 22, 28, 0x70));  // title in the frame's attribute
  ExpectFrame(20, 8, 50, 12, true, 0x4F);
  EXPECT_EQ(RowText(screen, 8, 32, 37), " Beta ");
  EXPECT_TRUE(RowHasAttr(screen, 8, 32, 37, 0x4E));

  screen.TextAttr = 0x4E;
  ClearWindow(screen);
  WriteText(screen, "upper");
  // Closing the upper popup brings back Alpha's double frame and its text exactly.
  ClosePopup(screen);
  EXPECT_EQ(screen.Video, withLower);
  EXPECT_EQ(screen.Popups.size(), 1u);
  ClosePopup(screen);
  EXPECT_EQ(screen.Video, original);
  EXPECT_TRUE(screen.Popups.empty());
}

TEST_F(PopupTest, UnframedPopupDrawsNothingAndLeavesTheLowerFrameAlone) {
  OpenPopup(screen, 10, 5, 40, 15, " Search ", 0x71, 0x70);
  const VideoMemory withLower = screen.Video;
  // With both attributes -1 the title is ignored, nothing is drawn and the window is the whole
  // rectangle.
  OpenPopup(screen, 12, 7, 25, 12, "ignored", -1, -1);
  EXPECT_EQ(screen.Video, withLower);
  EXPECT_FALSE(screen.Popups.back().Framed);
  EXPECT_EQ(screen.Window, (TextWindow{12, 7, 25, 12}));
  EXPECT_EQ(screen.CursorColumn, 12);
  EXPECT_EQ(screen.CursorRow, 7);

  screen.TextAttr = 0x70;
  ClearWindow(screen);
  WriteText(screen, "Name  City  Alias");
  ClosePopup(screen);
  EXPECT_EQ(screen.Video, withLower);
  // The window is the framed popup's interior again, one cell in from 10,5 and 40,15.
  EXPECT_EQ(screen.Window, (TextWindow{11, 6, 39, 14}));
}

TEST_F(PopupTest, OneFramedAttributeOfMinusOneMeansUnframed) {
  const VideoMemory original = screen.Video;
  OpenPopup(screen, 5, 5, 20, 8, " T ", 0x70, -1);
  EXPECT_EQ(screen.Video, original);
  EXPECT_EQ(screen.Window, (TextWindow{5, 5, 20, 8}));
  ClosePopup(screen);
  EXPECT_EQ(screen.Video, original);
}

TEST_F(PopupTest, TitlesAreCutToTheFrameAndTo63Characters) {
  // Width 20: room for 18 title characters, starting at window column 2.
  OpenPopup(screen, 31, 3, 50, 6, "0123456789ABCDEFGHIJKLMNOP", 0x71, 0x70);
  EXPECT_EQ(RowText(screen, 3, 31, 50), Cp437("╔") + "0123456789ABCDEFGH" + Cp437("╗"));
  EXPECT_EQ(At(50, 3), 0x70);
  ClosePopup(screen);

  const std::string longTitle(70, 'x');
  OpenPopup(screen, 1, 1, 80, 4, longTitle + "yz", 0x71, 0x70);
  // The stored title keeps only its first 63 characters; the extra "yz" never appears.
  EXPECT_EQ(screen.Popups.back().Title, std::string(63, 'x'));
  // 63 characters centred in 80 columns start at column 9.
  EXPECT_EQ(Ch(8, 1), 0xCD);
  EXPECT_EQ(RowText(screen, 1, 9, 71), std::string(63, 'x'));
  EXPECT_EQ(Ch(72, 1), 0xCD);

  OpenPopup(screen, 30, 10, 50, 12, "", 0x71, 0x70);
  // An empty title leaves the whole top line as horizontal frame.
  EXPECT_EQ(RowText(screen, 10, 31, 49), std::string(19, '\xCD'));
}

TEST_F(PopupTest, TwoRowPopupHasNoSidesAndAnEmptyInterior) {
  const VideoMemory original = screen.Video;
  // Height 2 gives only corners and lines; " Hi " starts (16 - 4) / 2 = 6 cells in, at column 11.
  OpenPopup(screen, 5, 5, 20, 6, " Hi ", 0x70, 0x70);
  EXPECT_EQ(RowText(screen, 5, 5, 20), Cp437("╔═════") + " Hi " + Cp437("═════╗"));
  EXPECT_EQ(RowText(screen, 6, 5, 20), Cp437("╚══════════════╝"));
  const VideoMemory framed = screen.Video;
  // Writing into a popup without interior changes nothing.
  ClearWindow(screen);
  WriteLine(screen, "text");
  ClearToEndOfLine(screen);
  ScrollWindowUp(screen);
  ScrollWindowDown(screen);
  EXPECT_EQ(screen.Video, framed);
  ClosePopup(screen);
  EXPECT_EQ(screen.Video, original);
}

TEST_F(PopupTest, ClosingRestoresWindowCursorAndAttribute) {
  SetWindow(screen, 3, 3, 60, 20);
  GotoXY(screen, 5, 4);
  screen.TextAttr = 0x1F;
  OpenPopup(screen, 20, 10, 59, 14, " Box ", 0x70, 0x70);
  screen.TextAttr = 0x70;
  ClearWindow(screen);
  GotoXY(screen, 2, 2);
  ClosePopup(screen);
  // WhereX and WhereY read 5,4 again relative to the restored window, and TextAttr is back to 0x1F
  // although it changed inside the popup.
  EXPECT_EQ(screen.Window, (TextWindow{3, 3, 60, 20}));
  EXPECT_EQ(WhereX(screen), 5);
  EXPECT_EQ(WhereY(screen), 4);
  EXPECT_EQ(screen.TextAttr, 0x1F);
}

TEST_F(PopupTest, ClosingWithNoPopupDoesNothing) {
  const VideoMemory original = screen.Video;
  SetWindow(screen, 2, 2, 10, 10);
  // With an empty stack ClosePopup changes neither the screen nor the window.
  ClosePopup(screen);
  EXPECT_EQ(screen.Video, original);
  EXPECT_EQ(screen.Window, (TextWindow{2, 2, 10, 10}));
}

}  // namespace
}  // namespace vuvi::test
