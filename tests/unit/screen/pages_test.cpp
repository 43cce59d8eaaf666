/*
 * Tests the drawing of the user pages: decoding crunched screen images, the two page templates and
 * the colour of every cell, the title and bottom rows, the clock, the function-key bars and their
 * hit tests, and shift and idle key input. The template test decodes the stored images and
 * compares them cell by cell with the text arrays and with the colour rules in ExpectedAttr. A
 * second test pins some rule results to named columns, so the rules cannot drift unnoticed.
 * UncrunchTest first fills the screen with dots in attribute 0x01, so any cell an image does not
 * write stays recognisable.
 */
#include "screen/pages.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "screen/output.h"
#include "screen/page_images.h"
#include "screen_fixture.h"

namespace vuvi::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Crunched images

class UncrunchTest : public ScreenTest {
 protected:
  void SetUp() override {
    for (Cell& cell : screen.Video.Cells) cell = Cell{'.', 0x01};
  }
  // Takes the image by value so that the tests can pass brace lists.
  void Decode(std::vector<uint8_t> image) { UncrunchScreen(screen, image); }
  Cell At(int column, int row) const { return screen.Video.At(column, row); }
};

TEST_F(UncrunchTest, RunsOfBlanksAndOfACharacter) {
  // As the expectations read it: 0x0A sets the attribute, 25 0 writes one blank, 26 4 0xC4 writes
  // five 0xC4 cells, and 'x' writes one cell. Column 8 keeps the fill.
  Decode({0x0A, 25, 0, 26, 4, 0xC4, 'x'});
  EXPECT_EQ(At(1, 1), (Cell{' ', 0x0A}));
  for (int column = 2; column <= 6; ++column) EXPECT_EQ(At(column, 1), (Cell{0xC4, 0x0A}));
  EXPECT_EQ(At(7, 1), (Cell{'x', 0x0A}));
  EXPECT_EQ(At(8, 1), (Cell{'.', 0x01}));
}

TEST_F(UncrunchTest, AttributeCodes) {
  // The attribute starts at 00h; background keeps the foreground; blink toggles; a foreground
  // code clears blink but keeps the background.
  Decode({'a', 16 + 4, 'b', 14, 'c', 27, 'd', 27, 'e', 27, 9, 'f'});
  EXPECT_EQ(At(1, 1), (Cell{'a', 0x00}));
  EXPECT_EQ(At(2, 1), (Cell{'b', 0x40}));
  EXPECT_EQ(At(3, 1), (Cell{'c', 0x4E}));
  EXPECT_EQ(At(4, 1), (Cell{'d', 0xCE}));
  EXPECT_EQ(At(5, 1), (Cell{'e', 0x4E}));
  EXPECT_EQ(At(6, 1), (Cell{'f', 0x49}));
}

TEST_F(UncrunchTest, NewLineGoesBelowTheRowTheLineBeganOn) {
  // 85 cells run from row 1 into row 2; the new line then starts row 2, not row 3.
  Decode({7, 25, 84, 24, 'X', 24, 'Y'});
  EXPECT_EQ(At(5, 2), (Cell{' ', 0x07}));
  EXPECT_EQ(At(6, 2), (Cell{'.', 0x01}));
  EXPECT_EQ(At(1, 2), (Cell{'X', 0x07}));
  EXPECT_EQ(At(1, 3), (Cell{'Y', 0x07}));
}

TEST_F(UncrunchTest, ImagesNeverWritePastTheScreenOrTheirEnd) {
  // Nine runs of 256 '#' (26 255) come to 2304 cells, more than the 2000 on screen; the last
  // screen cell gets a '#' and nothing goes past it.
  Decode({7,   26,  255, '#', 26,  255, '#', 26,  255, '#', 26,  255, '#', 26,
          255, '#', 26,  255, '#', 26,  255, '#', 26,  255, '#', 26,  255, '#'});
  EXPECT_EQ(At(80, 25), (Cell{'#', 0x07}));
  Decode({15, 'Z', 26, 3});  // a run cut off by the end of the image
  EXPECT_EQ(At(1, 1), (Cell{'Z', 0x0F}));
  // The cut-off run writes nothing, so column 2 keeps the '#' from the previous image.
  EXPECT_EQ(At(2, 1), (Cell{'#', 0x07}));
}

// ---------------------------------------------------------------------------------------------
// The page templates, as they must look, and the colour rules for every cell.

const std::array<const char*, 23> kPage1 = {
    "╔══╡User #     /     ╞═══════╡  .  .      :  ╞═══════════╤═╡Attributes╞════════╗",
    "║ Name:       [                                   ]      │ Deleted             ║",
    "║ Alias:      [                                   ]      │ ANSI Graphics       ║",
    "║ City:       [                         ]                │ Screen clears       ║",
    "║ Password:   [               ]                          │ More prompts        ║",
    "║ Sec. lvl:   [     ]                                    │ No-Kill Flag        ║",
    "║                                                        │ Ignore Dwnl hours   ║",
    "║ Home phone: [            ]  Data phone: [            ] │ Full Screen Edit.   ║",
    "║                                                        │ Mail Check          ║",
    "║ Last date:  [        ]      Last time:  [     ]        │ New Files Check     ║",
    "║ First date: [        ]      First time: [     ]        │ No Download Ratio   ║",
    "║ Birthday:   [        ]      Age:        (   )          │ Fullscreen viewer   ║",
    "║ Expiration: [        ]      Days left:  (    )         │ Comb. mail check    ║",
    "║                                                        │ No hotkeys          ║",
    "║ Uploads:    [     ]         Uploads:    [     ] kb     │                     ║",
    "║ Downloads:  [     ]         Downloads:  [     ] kb     ├─────────────────────╢",
    "║ Calls:      [     ]         Messages:   [     ]        │ Flags:  12345678    ║",
    "║ Total time: [        ] min  In bank:    [     ] min    │     A: [        ]   ║",
    "║                                                        │     B: [        ]   ║",
    "║ DL's today: [     ] kb      Elapsed:    [     ] min    │     C: [        ]   ║",
    "║ Today calls:[   ]                                      │     D: [        ]   ║",
    "║ Comment:    [                                        ] └─────────────────────╢",
    "║                                                                              ║",
};

const std::array<const char*, 23> kPage2 = {
    "╔══╡User #     /     ╞═══════╡  .  .      :  ╞═══════════╤═╡Attributes╞════════╗",
    "║                                                        │ Deleted             ║",
    "║ Name:       (                                   )      │ ANSI Graphics       ║",
    "║                                                        │ Screen clears       ║",
    "║ View file:  [            ]                             │ More prompts        ║",
    "║ First menu: [        ]                                 │ No-Kill Flag        ║",
    "║ Language F: [        ]                                 │ Ignore Dwnl hours   ║",
    "║ Screen len: [   ]                                      │ Full Screen Edit.   ║",
    "║                                                        │ Mail Check          ║",
    "║ Credit:     [     ]                                    │ New Files Check     ║",
    "║ Pending:    [     ]                                    │ No Download Ratio   ║",
    "║                                                        │ Fullscreen viewer   ║",
    "║ HighMsgRead:[     ]                                    ╞═╡File viewing╞══════╣",
    "║ Def. proto.:[ ]                                        │ Del F after view    ║",
    "║ Sex:        [      ]                                   │ View F only once    ║",
    "║                                                        │ File viewed         ║",
    "╠═════╡General information╞══════════════════════════════╧═════════════════════╣",
    "║                                                                              ║",
    "║ Total calls to system           :                                            ║",
    "║ Last caller to system           :                                            ║",
    "║ Messages in system              :                                            ║",
    "║ Lowest and Highest message      :                                            ║",
    "║                                                                              ║",
};

// The attributes the colour rules hand out, one for each kind of cell.
constexpr uint8_t kFrame = 0x0A, kTitle = 0x0E, kLabel = 0x0B, kComputed = 0x03, kValue = 0x07,
                  kFlag = 0x0C;

// The box-drawing characters of code page 437 lie in 0xB3 to 0xDA; outside the named ranges they
// take the frame colour.
bool IsBox(uint8_t ch) {
  return ch >= 0xB3 && ch <= 0xDA;
}
bool Blank(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}
// The blank-separated word that covers column c (from 1) of row.
std::string WordAt(const std::string& row, int c) {
  size_t start = row.find_last_of(' ', c - 1);
  start = start == std::string::npos ? 0 : start + 1;
  size_t end = row.find(' ', c - 1);
  return row.substr(start, (end == std::string::npos ? row.size() : end) - start);
}

// The colour of column c of row r of a page template.
uint8_t ExpectedAttr(int page, int r, int c, const std::string& row) {
  auto in = [c](int from, int to) { return c >= from && c <= to; };
  // The row is already in code page 437 bytes, one per column, so index c - 1 is column c.
  const auto ch = static_cast<uint8_t>(row[c - 1]);
  // The three captioned spans of the title row are title coloured; everything else on it is frame.
  if (r == 1) return in(5, 21) || in(33, 45) || in(61, 70) ? kTitle : kFrame;
  // Page 2's "General information" caption spans columns 8 to 26.
  if (page == 2 && r == 17) return in(8, 26) ? kTitle : kFrame;
  // Columns 61 to 72 of row 13 hold "File viewing"; the rest of that row right of the field area
  // is frame.
  if (page == 2 && r == 13 && c >= 58) return in(61, 72) ? kTitle : kFrame;
  // The four statistics rows are computed text across columns 3 to 79; columns 1, 2 and 80 are
  // frame.
  if (page == 2 && r >= 19 && r <= 22) return in(3, 79) ? kComputed : kFrame;
  if (c == 1 || c == 80 || IsBox(ch)) return kFrame;
  if (c >= 58) {  // the attribute panel
    // "Flags:" (60-67) is a label and the digit ruler after it is in flag colour. Rows A to D put
    // the letter, colon and blank (64-66) in flag colour and the bracketed value in value colour.
    if (page == 1 && r == 17) return in(60, 67) ? kLabel : in(68, 79) ? kFlag : kFrame;
    if (page == 1 && r >= 18 && r <= 21) return in(64, 66) ? kFlag : in(67, 79) ? kValue : kFrame;
    // Any other panel line is label coloured across 60 to 79 if it has text there, otherwise
    // frame; substr(59, 20) is columns 60 to 79.
    return in(60, 79) && !Blank(row.substr(59, 20)) ? kLabel : kFrame;
  }
  // A row is a field row only if '[' or '(' appears in columns 15 to 57 (substr(14, 43)). Every
  // other cell of a non-field row, blank lines included, is frame colour.
  const bool fieldRow = row.substr(14, 43).find_first_of("[(") != std::string::npos;
  if (!fieldRow || c == 2) return kFrame;
  // Page 2 row 3 shows the name in parentheses, so its label is computed colour.
  if (in(3, 14)) return page == 2 && r == 3 ? kComputed : kLabel;
  const std::string middleLabel = row.substr(30, 12);
  // A middle label starts at column 31 with a capital letter. On page 1, "Age:" and "Days left:"
  // label the fields in parentheses and take the computed colour.
  if (in(31, 42) && middleLabel[0] >= 'A' && middleLabel[0] <= 'Z') {
    bool computed = middleLabel.starts_with("Age:") || middleLabel.starts_with("Days left:");
    return computed ? kComputed : kLabel;
  }
  // Unit words after a field, such as "kb" on the Uploads line, are labels. Every remaining cell
  // of a field row, brackets and blanks included, is value colour.
  if (ch != ' ' && (WordAt(row, c) == "kb" || WordAt(row, c) == "min")) return kLabel;
  return kValue;
}

void ExpectTemplate(const Screen& screen, int page, const std::array<const char*, 23>& rows) {
  for (int r = 1; r <= 23; ++r) {
    const std::string row = Cp437(rows[r - 1]);
    // Each converted template line must be exactly 80 columns before it is compared.
    ASSERT_EQ(row.size(), 80u) << "layout row " << r;
    EXPECT_EQ(RowText(screen, r), row) << "page " << page << " row " << r;
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(screen.Video.At(c, r).Attr, ExpectedAttr(page, r, c, row))
          << "page " << page << " row " << r << " column " << c;
    }
  }
}

TEST_F(UncrunchTest, PageImagesDecodeToTheTemplatesCellByCell) {
  UncrunchScreen(screen, kPage1Image);
  ExpectTemplate(screen, 1, kPage1);
  // The dots from SetUp remain below row 23, so the images write rows 1 to 23 only.
  EXPECT_EQ(RowText(screen, 24), std::string(80, '.')) << "row 24 is not part of the image";
  UncrunchScreen(screen, kPage2Image);
  ExpectTemplate(screen, 2, kPage2);
  EXPECT_EQ(RowText(screen, 25), std::string(80, '.'));
}

TEST_F(UncrunchTest, ColourRulesAgreeWithTheNamedColumns) {
  // A few cells spelled out, so that the rules above cannot drift from the colour table.
  UncrunchScreen(screen, kPage1Image);
  EXPECT_TRUE(RowHasAttr(screen, 1, 5, 21, kTitle));   // "User #" and the counter area
  EXPECT_TRUE(RowHasAttr(screen, 1, 33, 45, kTitle));  // clock
  EXPECT_TRUE(RowHasAttr(screen, 2, 3, 14, kLabel));
  EXPECT_TRUE(RowHasAttr(screen, 2, 15, 57, kValue));
  EXPECT_TRUE(RowHasAttr(screen, 12, 31, 42, kComputed));  // "Age:"
  EXPECT_TRUE(RowHasAttr(screen, 15, 51, 52, kLabel));     // "kb"
  EXPECT_TRUE(RowHasAttr(screen, 2, 60, 79, kLabel));
  EXPECT_TRUE(RowHasAttr(screen, 17, 68, 79, kFlag));
  EXPECT_TRUE(RowHasAttr(screen, 18, 64, 66, kFlag));
  EXPECT_TRUE(RowHasAttr(screen, 18, 67, 79, kValue));
  EXPECT_TRUE(RowHasAttr(screen, 23, 1, 80, kFrame));
  UncrunchScreen(screen, kPage2Image);
  EXPECT_TRUE(RowHasAttr(screen, 3, 3, 14, kComputed));  // page 2's "Name:"
  EXPECT_TRUE(RowHasAttr(screen, 19, 3, 79, kComputed));
  EXPECT_TRUE(RowHasAttr(screen, 13, 61, 72, kTitle));
  EXPECT_TRUE(RowHasAttr(screen, 17, 8, 26, kTitle));
}

// ---------------------------------------------------------------------------------------------
// Title line, row 24 and key bars

using PagesTest = ScreenTest;

TEST_F(PagesTest, ShowPageDrawsClockCounterAndTitle) {
  for (int page : {1, 2}) {
    // Five is the fixed clock's own minute, so a plain ShowClock would skip the redraw.
    screen.LastClockMinute = 5;  // the clock is redrawn even within the same minute
    ShowPage(screen, page, 1234);
    // The dots and the colon come from the page template. ShowClock writes only the digits, as the
    // blanks in ClockDrawsOncePerMinute show.
    EXPECT_EQ(RowText(screen, 1, 31, 45), "03.02.92  09:05");
    for (int column : {31, 32, 34, 35, 37, 38, 41, 42, 44, 45})
      EXPECT_EQ(screen.Video.At(column, 1).Attr, 0x0D) << column;
    // The counter fills columns 17 to 20 in 0x0F, and column 21 stays blank.
    EXPECT_EQ(RowText(screen, 1, 17, 21), "1234 ");
    EXPECT_TRUE(RowHasAttr(screen, 1, 17, 20, 0x0F));
    // Row 24 is 7 frame columns, the 66-column title and 7 more, 80 in all.
    EXPECT_EQ(RowText(screen, 24),
              Cp437("╚═════╡") + std::string(kProgramTitle) + Cp437("╞═════╝"));
    EXPECT_TRUE(RowHasAttr(screen, 24, 1, 7, 0x0A));
    EXPECT_TRUE(RowHasAttr(screen, 24, 8, 73, 0x0D));
    EXPECT_TRUE(RowHasAttr(screen, 24, 74, 80, 0x0A));
  }
  // The title's fixed opening and its trailing blank are pinned here; its length follows from row
  // 24 above.
  EXPECT_TRUE(kProgramTitle.starts_with(" VUVIVUDA 1.17  "));
  EXPECT_EQ(kProgramTitle.back(), ' ');
}

TEST_F(PagesTest, ShowPageLeavesTheKeyBarAlone) {
  ShowKeyBar(screen, 1);
  const std::string bar = RowText(screen, 25);
  ShowPage(screen, 2, 0);
  EXPECT_EQ(RowText(screen, 25), bar);
}

TEST_F(PagesTest, ClockDrawsOncePerMinute) {
  ShowClock(screen);
  // With no page drawn only the digits appear, so column 43 is blank.
  EXPECT_EQ(RowText(screen, 1, 41, 45), "09 05");
  WriteAt(screen, 44, 1, 0x07, "xx");
  clock.Advance(59'000);  // 09:05:59
  ShowClock(screen);
  EXPECT_EQ(RowText(screen, 1, 44, 45), "xx");
  clock.Advance(1'000);  // 09:06:00
  ShowClock(screen);
  EXPECT_EQ(RowText(screen, 1, 44, 45), "06");
  EXPECT_EQ(screen.LastClockMinute, 6);
}

TEST_F(PagesTest, ClockShowsTheYearWithoutItsCentury) {
  // Only the last two digits of the four-digit year appear.
  clock.Set(DateTime{2026, 12, 31, 23, 59, 0, 0});
  ShowClock(screen);
  EXPECT_EQ(RowText(screen, 1, 31, 45), "31 12 26  23 59");
}

TEST_F(PagesTest, KeyBarsHaveTheirTexts) {
  // The browse and Shift bars stay numbers only until the application fills them.
  const std::array<std::string, 5> bars = {
      Cp437("1      │2      │3      │4      │5      │6      │7      │8      │9      │10      "),
      Cp437("1      │2      │3      │4      │5      │6      │7      │8      │9      │10      "),
      Cp437("1      │2      │3      │4      │5      │6      │7      │8      │9      │10      "),
      Cp437("1      │2      │3      │4      │5      │6      │7      │8      │9      │10      "),
      Cp437("1 Help │2      │3      │4      │5      │6      │7      │8      │9      │ESC Exit"),
  };
  // Bars run from 1 to 5. Each one fills row 25 in 0x70 and is remembered in LastKeyBar.
  for (uint8_t bar = 1; bar <= 5; ++bar) {
    ShowKeyBar(screen, bar);
    EXPECT_EQ(RowText(screen, 25), bars[bar - 1]) << "bar " << int(bar);
    EXPECT_TRUE(RowHasAttr(screen, 25, 1, 80, 0x70));
    EXPECT_EQ(screen.LastKeyBar, bar);
  }
}

TEST_F(PagesTest, KeyBarIsDrawnOnlyWhenItChanges) {
  ShowKeyBar(screen, 5);
  WriteAt(screen, 1, 25, 0x07, "marker");
  ShowKeyBar(screen, 5);
  EXPECT_EQ(RowText(screen, 25, 1, 6), "marker");
  // Ctrl then Alt: bars 3 and 4 look the same but are two bars, so the row is drawn again.
  ShowKeyBar(screen, 3);
  WriteAt(screen, 1, 25, 0x07, "marker");
  ShowKeyBar(screen, 4);
  EXPECT_EQ(RowText(screen, 25, 1, 6), "1     ");
  // An unknown bar draws nothing but is remembered.
  WriteAt(screen, 1, 25, 0x07, "marker");
  ShowKeyBar(screen, 9);
  EXPECT_EQ(RowText(screen, 25, 1, 6), "marker");
  EXPECT_EQ(screen.LastKeyBar, 9);
}

TEST_F(PagesTest, ShiftKeysDownTestsTheMaskAgainstTheShiftState) {
  struct Case {
    uint8_t state, mask;
    bool down;
  };
  // Either shift key alone satisfies mask 0x03 and Ctrl does not; a combined state satisfies a
  // mask naming one of its keys.
  const Case cases[] = {{0, 0x03, false},          {kShiftLeft, 0x03, true},
                        {kShiftRight, 0x03, true}, {kShiftCtrl, 0x03, false},
                        {kShiftCtrl, 0x04, true},  {kShiftAlt | kShiftCtrl, 0x08, true},
                        {kShiftAlt, 0x04, false}};
  for (const Case& c : cases) {
    console.Shift(c.state);
    console.WaitForEvent(0);  // the shift change arrives
    EXPECT_EQ(ShiftKeysDown(screen, c.mask), c.down)
        << "state " << int(c.state) << " mask " << int(c.mask);
  }
}

TEST_F(PagesTest, IdleKeyWaitKeepsTheClockRunningWhileItWaits) {
  ShowClock(screen);
  // On the first idle pass the minute turns. By the next pass the clock must have been redrawn and
  // sent out, as the last frame shows. F10 then ends the wait.
  console.Then([&] { clock.Advance(60'000); })
      .Then([&] {
        // The clock was redrawn on the pass after the minute turned, and shown.
        EXPECT_EQ(RowText(console.LastFrame(), 1, 44, 45), "06");
      })
      .Key(key::F10);
  EXPECT_EQ(IdleKeyWait(screen), key::F10);
  // Every queued step ran, so IdleKeyWait kept going through the idle passes before it took the
  // key.
  EXPECT_TRUE(console.ScriptEmpty());
}

TEST(KeyBarKeyAt, EachLabelIsItsKeyAndSeparatorsAndBlankLabelsAreNone) {
  // Starts from a numbers-only bar and gives keys to labels 1, 4 and 10.
  KeyBar bar = NumbersOnlyKeyBar();
  bar.Labels[0] = KeyBarLabel(1, "Help");
  bar.Keys[0] = key::F1;
  bar.Labels[3] = KeyBarLabel(4, "Find");
  bar.Keys[3] = key::F4;
  bar.Labels[9] = KeyBarLabel(10, "Exit");
  bar.Keys[9] = key::F10;
  ASSERT_EQ(KeyBarText(bar).size(), 80u);
  struct Case {
    int column;
    std::optional<uint16_t> key;
  };
  // Label k starts at column 8k - 7, so label 1 covers 1-7 with its separator at 8, label 4 covers
  // 25-31 and label 10 covers 73-80. Column 9 lies in the blank label 2, which gives no key; 0 and
  // 81 lie off the bar.
  const Case cases[] = {
      {1, key::F1},   {7, key::F1},       {8, std::nullopt},  {9, std::nullopt},
      {25, key::F4},  {31, key::F4},      {72, std::nullopt}, {73, key::F10},
      {80, key::F10}, {81, std::nullopt}, {0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyBarKeyAt(bar, c.column), c.key) << "column " << c.column;
}

TEST(KeyBarLabel, PadsToSevenColumnsAndTheTenthToEight) {
  // The number, a blank and the text, padded to seven columns; the tenth is padded to eight, so
  // the bar is 80 wide.
  EXPECT_EQ(KeyBarLabel(1, "Help"), "1 Help ");
  EXPECT_EQ(KeyBarLabel(6, ""), "6      ");
  EXPECT_EQ(KeyBarLabel(10, "Exit"), "10 Exit ");
  EXPECT_EQ(KeyBarLabel(10, ""), "10      ");
}

TEST_F(PagesTest, TheEditBarsKeysAreHelpAndEscOnly) {
  // Column 3 lies in "1 Help", column 10 in the blank second label and 73 in "ESC Exit". The Ctrl
  // bar has no keys, and bars 0 and 9 are unknown.
  EXPECT_EQ(KeyBarKeyAt(screen, kKeyBarEdit, 3), key::F1);
  EXPECT_EQ(KeyBarKeyAt(screen, kKeyBarEdit, 10), std::nullopt);
  EXPECT_EQ(KeyBarKeyAt(screen, kKeyBarEdit, 73), key::Esc);
  EXPECT_EQ(KeyBarKeyAt(screen, kKeyBarCtrl, 1), std::nullopt);
  EXPECT_EQ(KeyBarKeyAt(screen, 0, 1), std::nullopt);
  EXPECT_EQ(KeyBarKeyAt(screen, 9, 1), std::nullopt);
}

}  // namespace
}  // namespace vuvi::test
