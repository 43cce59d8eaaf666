/*
 * Drives ChooseFromList through a scripted console and checks each drawn state of the hit list
 * between keys, along with the number it returns. Each test queues keys with Key and checks with
 * Then. The checks run in the order queued while the selector reads input, so a Page check placed
 * after a key sees the screen as that key left it. The fixture fills the screen with a varied
 * background, and several tests compare whole video copies to show that closing the list puts back
 * every cell, the window, the cursor and the text attribute. The result is 0 for no choice,
 * otherwise the 1-based item number.
 */
#include "screen/list_selector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/scripted_console.h"
#include "screen/keys.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

// The hit list's place and colours, and the search field menu's.
constexpr int kListX1 = 8, kListY1 = 7, kListX2 = 72, kListY2 = 18;
// Read by the tests below as title, frame, normal line and bar attributes: the title shows in
// 0x0B, the top frame in 0x09, lines in 0x07 and the bar in 0x1E.
constexpr ListColours kListColours{0x0B, 0x09, 0x07, 0x1E};
// Minus one for the first two leaves the menu unframed, so nothing is drawn around it; lines use
// 0x70 and the bar 0x0E.
constexpr ListColours kMenuColours{-1, -1, 0x70, 0x0E};

// Text for item n, counted from 1, with a leading blank, so 7 gives " Item 7"; ExpectPage rebuilds
// the expected lines with it.
std::string NumberedItem(int n) {
  return " Item " + std::to_string(n);
}

class ListSelectorTest : public ::testing::Test {
 protected:
  // Both the character and the attribute vary with row and column, and attributes run from 1 to
  // 127, so no cell holds a zero attribute.
  ListSelectorTest() {
    // A background in which every cell differs, so that anything not restored shows.
    for (int row = 1; row <= kScreenRows; ++row)
      for (int column = 1; column <= kScreenColumns; ++column)
        screen.Video.At(column, row) = Cell{static_cast<uint8_t>('A' + (row + column) % 26),
                                            static_cast<uint8_t>((row * 3 + column) % 0x7F + 1)};
  }

  // Runs the selector in the fixed list rectangle with count items and returns the chosen number,
  // or 0.
  uint16_t RunList(int count, const ItemTextFunc& text = NumberedItem) {
    return ChooseFromList(screen, kListX1, kListY1, kListX2, kListY2, count, " Select user ",
                          kListColours, text);
  }

  // Reads length characters of one screen row, starting at column and ignoring attributes.
  std::string Text(int column, int row, int length) const {
    std::string text;
    for (int c = column; c < column + length; ++c)
      text += static_cast<char>(screen.Video.At(c, row).Char);
    return text;
  }

  // Expects the framed hit list to show items first.. on its ten lines (blank past count),
  // with the bar on item bar, each line in its colour across the whole interior.
  void ExpectPage(int count, int first, int bar) {
    for (int line = 1; line <= 10; ++line) {
      const int n = first + line - 1;
      const int row = kListY1 + line;
      SCOPED_TRACE(testing::Message() << "list line " << line);
      std::string expected = n <= count ? NumberedItem(n) : "";
      // Pads the expected text to the 63 interior columns (72 - 8 - 1), so blank lines and short
      // items compare as full-width lines.
      expected.resize(kListX2 - kListX1 - 1, ' ');
      EXPECT_EQ(Text(kListX1 + 1, row, kListX2 - kListX1 - 1), expected);
      // Only the bar line carries 0x1E. ASSERT stops at the first wrong cell, so one bad line
      // reports once, not 63 times.
      const uint8_t attr = n == bar ? 0x1E : 0x07;
      for (int column = kListX1 + 1; column < kListX2; ++column) {
        ASSERT_EQ(screen.Video.At(column, row).Attr, attr) << "column " << column;
      }
    }
  }

  // Wraps ExpectPage as a deferred check for console.Then and captures the numbers by value, so
  // the lambda stays valid after this call returns.
  std::function<void()> Page(int count, int first, int bar) {
    return [this, count, first, bar] { ExpectPage(count, first, bar); };
  }

  ScriptedConsole console;
  FixedClock clock;
  Screen screen{console, clock};
};

TEST_F(ListSelectorTest, FramedListShowsFirstPageWithTitle) {
  // A Then with no key before it checks the list as first drawn.
  console.Then(Page(30, 1, 1)).Then([this] {
    EXPECT_EQ(screen.Video.At(kListX1, kListY1).Char, 0xC9);
    EXPECT_EQ(screen.Video.At(kListX2, kListY2).Char, 0xBC);
    // " Select user " (13 characters) centred in the top line of 65 cells.
    EXPECT_EQ(Text(kListX1 + 26, kListY1, 13), " Select user ");
    EXPECT_EQ(screen.Video.At(kListX1 + 26, kListY1).Attr, 0x0B);
    EXPECT_EQ(screen.Video.At(kListX1 + 1, kListY1).Attr, 0x09);
  });
  console.Key(key::Esc);
  EXPECT_EQ(RunList(30), 0);
}

// With 30 items on ten lines the first line can go no further than 21 (30 - 9), so the third PgDn
// moves only the bar, to 30. PgUp then moves the first line and the bar back by ten together,
// until the first line is 1.
TEST_F(ListSelectorTest, PageDownAndUpWalk) {
  console.Key(key::PgDn).Then(Page(30, 11, 11));
  console.Key(key::PgDn).Then(Page(30, 21, 21));
  console.Key(key::PgDn).Then(Page(30, 21, 30));
  console.Key(key::PgUp).Then(Page(30, 11, 20));
  console.Key(key::PgUp).Then(Page(30, 1, 10));
  console.Key(key::PgUp).Then(Page(30, 1, 1));
  console.Key(key::End).Then(Page(30, 21, 30));
  console.Key(key::Home).Then(Page(30, 1, 1));
  console.Key(key::Enter);
  EXPECT_EQ(RunList(30), 1);
}

// After three Downs the bar is on 4. The first PgDn moves both by ten (11 and 14). The next would
// put the first line on 21, but it stops at 16 (25 - 9) while the bar still gains ten, to 24. A
// third PgDn only clamps the bar to 25.
TEST_F(ListSelectorTest, PageDownNearTheEndFillsTheLastPage) {
  console.Key(key::Down).Key(key::Down).Key(key::Down);
  console.Key(key::PgDn).Then(Page(25, 11, 14));
  console.Key(key::PgDn).Then(Page(25, 16, 24));
  console.Key(key::PgDn).Then(Page(25, 16, 25));
  console.Key(key::PgUp).Then(Page(25, 6, 15));
  console.Key(key::Esc);
  EXPECT_EQ(RunList(25), 0);
}

// The bar moves within the page until it reaches the last line (item 10), and each further Down
// scrolls by one line. Up mirrors this at the top. Up on item 1 and Down on the last item change
// nothing.
TEST_F(ListSelectorTest, MovingPastTheEdgeScrollsByOneLine) {
  for (int n = 0; n < 9; ++n) console.Key(key::Down);
  console.Then(Page(30, 1, 10));
  console.Key(key::Down).Then(Page(30, 2, 11));
  console.Key(key::Down).Then(Page(30, 3, 12));
  for (int n = 0; n < 9; ++n) console.Key(key::Up);
  console.Then(Page(30, 3, 3));
  console.Key(key::Up).Then(Page(30, 2, 2));
  console.Key(key::Up).Then(Page(30, 1, 1));
  console.Key(key::Up).Then(Page(30, 1, 1));
  console.Key(key::End).Key(key::Down).Then(Page(30, 21, 30));
  console.Key(key::Up).Key(key::Up).Key(key::Enter);
  EXPECT_EQ(RunList(30), 28);
}

// With four items the first line stays 1; End, PgDn and Down put the bar on 4, and PgUp puts it on
// 1.
TEST_F(ListSelectorTest, ShortListNeverScrolls) {
  console.Key(key::End).Then(Page(4, 1, 4));
  console.Key(key::Down).Then(Page(4, 1, 4));
  console.Key(key::PgUp).Then(Page(4, 1, 1));
  console.Key(key::PgDn).Then(Page(4, 1, 4));
  console.Key(key::Enter);
  EXPECT_EQ(RunList(4), 4);
}

TEST_F(ListSelectorTest, ResultOfEnterAndEsc) {
  struct Case {
    std::vector<uint16_t> keys;
    uint16_t result;
  };
  // PgDn puts the bar on 11, then Up on 10. The keys 'x', Left and Tab, and Up on item 1, leave
  // the bar on 1.
  const Case cases[] = {
      {{key::Enter}, 1},
      {{key::Esc}, 0},
      {{key::Down, key::Down, key::Esc}, 0},
      {{key::End, key::Esc}, 0},
      {{key::Down, key::Down, key::Enter}, 3},
      {{key::End, key::Enter}, 30},
      {{key::PgDn, key::Up, key::Enter}, 10},
      {{key::Up, 'x', key::Left, key::Tab, key::Enter}, 1},
  };
  // Each case gets a fresh Screen and console, so no bar position carries over. ScriptEmpty shows
  // that the selector read every queued key before Enter or Esc ended it.
  for (const Case& c : cases) {
    ScriptedConsole keys;
    Screen fresh{keys, clock};
    for (uint16_t k : c.keys) keys.Key(k);
    EXPECT_EQ(ChooseFromList(fresh, kListX1, kListY1, kListX2, kListY2, 30, "", kListColours,
                             NumberedItem),
              c.result);
    EXPECT_TRUE(keys.ScriptEmpty());
  }
}

TEST_F(ListSelectorTest, ScreenWindowAndAttributeRestoredAfterClose) {
  SetWindow(screen, 3, 4, 50, 20);
  GotoXY(screen, 5, 6);
  screen.TextAttr = 0x4F;
  const VideoMemory before = screen.Video;
  // End puts the bar on 30, Up on 29, and PgUp ten higher, on 19.
  console.Key(key::End).Key(key::Up).Key(key::PgUp).Key(key::Enter);
  EXPECT_EQ(RunList(30), 19);
  EXPECT_TRUE(screen.Video == before);
  EXPECT_EQ(screen.Window, (TextWindow{3, 4, 50, 20}));
  EXPECT_EQ(WhereX(screen), 5);
  EXPECT_EQ(WhereY(screen), 6);
  EXPECT_EQ(screen.TextAttr, 0x4F);
  // The selector's own popup is gone, so nothing is left on the stack.
  EXPECT_TRUE(screen.Popups.empty());
}

// The menu sits unframed inside a framed popup: its items occupy columns 30 to 48 (19 wide) on
// rows 10 to 14.
TEST_F(ListSelectorTest, FramelessFiveItemMenu) {
  const std::vector<std::string> items = {"   Name search", "   City search", "   Alias search",
                                          "   Sec. search", "   Exit"};
  auto text = [&](int n) { return items.at(n - 1); };
  OpenPopup(screen, 20, 5, 60, 16, " Search user ", 0x71, 0x70);
  const VideoMemory under = screen.Video;

  // Builds a check for bar position bar. items and under are captured by reference; they outlive
  // the checks, which run inside ChooseFromList below.
  auto expectMenu = [this, &items, &under](int bar) {
    return [this, &items, &under, bar] {
      for (int n = 1; n <= 5; ++n) {
        const int row = 9 + n;
        std::string expected = items[n - 1];
        expected.resize(19, ' ');
        EXPECT_EQ(Text(30, row, 19), expected);
        for (int column = 30; column <= 48; ++column)
          ASSERT_EQ(screen.Video.At(column, row).Attr, n == bar ? 0x0E : 0x70);
      }
      // Nothing drawn around the menu; the search popup keeps its double frame.
      EXPECT_EQ(screen.Video.At(29, 10).Attr, under.At(29, 10).Attr);
      EXPECT_EQ(screen.Video.At(30, 9), under.At(30, 9));
      EXPECT_EQ(screen.Video.At(20, 5).Char, 0xC9);
    };
  };
  console.Then(expectMenu(1));
  for (int n = 0; n < 4; ++n) console.Key(key::Down);
  console.Then(expectMenu(5));
  VideoMemory atFifth;
  console.Then([&] { atFifth = screen.Video; });
  // Down on the last item must redraw nothing, so the whole screen equals the copy taken at item
  // 5.
  console.Key(key::Down).Then([&] { EXPECT_TRUE(screen.Video == atFifth); });
  console.Key(key::PgDn).Then(expectMenu(5));
  console.Key(key::Enter);
  // Closing the menu restores the search popup's screen exactly and leaves that popup alone on the
  // stack.
  EXPECT_EQ(ChooseFromList(screen, 30, 10, 48, 14, 5, "", kMenuColours, text), 5);
  EXPECT_TRUE(screen.Video == under);
  EXPECT_EQ(screen.Popups.size(), 1u);
}

// F1 calls HelpHook while the list is shown. The hook closes its own popup again, so the list
// reappears with the bar unchanged. With no hook, F1 is ignored and Esc still ends the list.
TEST_F(ListSelectorTest, HelpKeyCallsTheHookAndKeepsTheList) {
  int helpCalls = 0;
  VideoMemory shown;
  screen.HelpHook = [&] {
    ++helpCalls;
    shown = screen.Video;
    // Help draws over the list in its own popup and closes it again.
    OpenPopup(screen, 1, 1, 40, 10, " Help ", 0x70, 0x70);
    ClearWindow(screen);
    ClosePopup(screen);
  };
  console.Key(key::Down).Key(key::Down).Key(key::F1).Then([&] {
    EXPECT_EQ(helpCalls, 1);
    EXPECT_TRUE(screen.Video == shown);
    ExpectPage(30, 1, 3);
  });
  console.Key(key::Enter);
  EXPECT_EQ(RunList(30), 3);

  screen.HelpHook = nullptr;
  console.Key(key::F1).Key(key::Esc);
  EXPECT_EQ(RunList(30), 0);
}

TEST_F(ListSelectorTest, OverlongItemTextStaysInsideTheWindow) {
  const VideoMemory before = screen.Video;
  // Each item is 200 copies of one letter, item 1 being 'b'. Only the 63 interior columns show it,
  // the right frame side (0xBA) survives, and the cells right of and below the frame are
  // untouched.
  auto longText = [](int n) { return std::string(200, static_cast<char>('a' + n)); };
  console.Then([&] {
    EXPECT_EQ(screen.Video.At(kListX2, kListY1 + 1).Char, 0xBA);
    EXPECT_EQ(Text(kListX1 + 1, kListY1 + 1, 63), std::string(63, 'b'));
    EXPECT_EQ(screen.Video.At(kListX2 + 1, kListY1 + 1), before.At(kListX2 + 1, kListY1 + 1));
    EXPECT_EQ(screen.Video.At(1, kListY2 + 1), before.At(1, kListY2 + 1));
  });
  console.Key(key::Esc);
  EXPECT_EQ(RunList(3, longText), 0);
  EXPECT_TRUE(screen.Video == before);
}

// With no items the selector returns 0 at once; it draws nothing and never waits for input.
TEST_F(ListSelectorTest, EmptyListShowsNothing) {
  const VideoMemory before = screen.Video;
  EXPECT_EQ(RunList(0), 0);
  EXPECT_TRUE(screen.Video == before);
  EXPECT_EQ(console.WaitCount(), 0);
}

}  // namespace
}  // namespace vuvi
