/*
 * Drives EditLine through scripted keys on the headless screen of InputTest and checks the
 * returned text, the EditExit code, the drawn cells, and the cursor position and shape. Each test
 * queues keys and Then checks on the console before calling Edit. The Then checks run between
 * keys, while the field is still being edited, and a final check after Edit sees the redrawn
 * field. The fixture's screen and input are shared by every case of a table test, so each case
 * sets InsertMode or EditExit before it runs.
 */
#include "input/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "unit/input/input_fixture.h"

namespace vuvi::test {
namespace {

// Attribute passed to EditLine for the scroll arrows; tests read it back from the arrow cells.
// kLeftArrow and kRightArrow are drawn at the field's edges when text is hidden on that side, and
// appear as \x11 and \x10 in expected strings.
constexpr uint8_t kArrowAttr = 0x0A;
constexpr uint8_t kLeftArrow = 17;
constexpr uint8_t kRightArrow = 16;

// One row of the table test: starting insert mode, MaxLen, initial text, the whole key script
// ending in Enter, and the text EditLine must return.
struct EditCase {
  const char* name;
  bool insertMode;
  int maxLen;
  std::string initial;
  std::vector<uint16_t> keys;
  std::string expected;
};

class LineEditorTest : public InputTest {
 protected:
  // maxLen caps the length of the text, while width is the number of cells the field takes on
  // screen, starting at (column, row).
  std::string Edit(int maxLen, int width, std::string_view initial, int column = 5, int row = 3) {
    return EditLine(screen, input, column, row, maxLen, width, kArrowAttr, initial);
  }
};

// In insert mode the first typed key replaces the initial text unless a movement, mode or help key
// came first; in overwrite mode it appends. Every script ends in Enter, so every case leaves with
// kExitNext.
TEST_F(LineEditorTest, KeysChangeTheTextAsDocumented) {
  using namespace key;
  const std::vector<EditCase> cases = {
      {"insert: first key replaces the text", true, 20, "Smith", Keys({"J", Enter}), "J"},
      {"insert: after Left the text is kept", true, 20, "Smith", Keys({Left, "J", Enter}),
       "SmitJh"},
      {"insert: after End the text is kept", true, 20, "Smith", Keys({End, "J", Enter}), "SmithJ"},
      {"overwrite: first key appends", false, 20, "Smith", Keys({"J", Enter}), "SmithJ"},
      {"overwrite: full text ignores appending", false, 5, "Smith", Keys({"J", Enter}), "Smith"},
      {"overwrite: full text can be typed over", false, 5, "Smith", Keys({Home, "Jo", Enter}),
       "Joith"},
      {"insert: full text takes no more", true, 5, "Smith", Keys({Home, "J", Enter}), "Smith"},
      {"insert: typing up to MaxLen", true, 3, "", Keys({"abcd", Enter}), "abc"},
      {"Ctrl-P types Ctrl-A as character 1", true, 20, "x", Keys({CtrlP, 0x01, Enter}),
       std::string(1, '\x01')},
      {"Ctrl-P types an extended key as character 0", true, 20, "x", Keys({CtrlP, F2, Enter}),
       std::string(1, '\0')},
      {"typed CP437 bytes go in unchanged", true, 20, "", Keys({0x84, 0xFF, Enter}), "\x84\xFF"},
      {"pasted characters are typed, none ends the field", true, 20, "x",
       Keys({PastedChar('O'), PastedChar(0x84), PastedChar('\r'), PastedChar(0x1B), PastedChar('Y'),
             Enter}),
       "O\x84\r\x1bY"},
      {"pasted text fills up to MaxLen", true, 3, "",
       Keys({Left, PastedChar('a'), PastedChar('b'), PastedChar('c'), PastedChar('d'), Enter}),
       "abc"},
      {"Backspace deletes before the cursor", true, 20, "abc", Keys({Left, Backspace, Enter}),
       "ac"},
      {"Backspace at the start does nothing", true, 20, "abc", Keys({Home, Backspace, Enter}),
       "abc"},
      {"Del deletes under the cursor", true, 20, "abc", Keys({Home, Del, Enter}), "bc"},
      {"Del after the text does nothing", true, 20, "abc", Keys({Del, Enter}), "abc"},
      {"Right stops after the text", true, 20, "ab", Keys({Home, Right, Right, Right, "X", Enter}),
       "abX"},
      {"Ctrl-Y empties the text", true, 20, "abc", Keys({CtrlY, "q", Enter}), "q"},
      {"Ctrl-R brings back the initial text", true, 20, "Smith", Keys({"J", CtrlR, Enter}),
       "Smith"},
      {"Ctrl-R puts the cursor at the start", true, 20, "ab", Keys({"J", CtrlR, "X", Enter}),
       "Xab"},
      {"initial text is cut to MaxLen", true, 3, "Smith", Keys({Enter}), "Smi"},
      {"Ctrl-R returns the whole longer initial text", true, 3, "Smith", Keys({CtrlR, Enter}),
       "Smith"},
      {"Ins switches to overwrite", true, 20, "Smith", Keys({Ins, Home, "Bl", Enter}), "Blith"},
      {"Ins as first key keeps the old text", true, 20, "Smith", Keys({Ins, "J", Enter}), "SmithJ"},
      {"F1 counts as the first key", true, 20, "Smith", Keys({F1, "J", Enter}), "SmithJ"},
      {"keys without meaning are ignored", true, 20, "ab", Keys({F2, AltX, 0x01, "c", Enter}),
       "abc"},
      {"Ctrl-T on a word deletes it", true, 20, "foo, bar", Keys({Home, CtrlT, Enter}), ", bar"},
      {"Ctrl-T on punctuation deletes it and the blanks", true, 20, "foo, bar",
       Keys({Home, Right, Right, Right, CtrlT, "X", Enter}), "fooXbar"},
      {"Ctrl-T counts CP437 letters as word characters", true, 20, "\x84\x94x y",
       Keys({Home, CtrlT, Enter}), "y"},
      {"Ctrl-T after the text does nothing", true, 20, "ab", Keys({CtrlT, Enter}), "ab"},
      {"Ctrl-Left from the end goes to the last word", true, 20, "abc def",
       Keys({CtrlLeft, "X", Enter}), "abc Xdef"},
      {"Ctrl-Left twice goes to the previous word", true, 20, "abc def",
       Keys({CtrlLeft, CtrlLeft, "X", Enter}), "Xabc def"},
      {"Ctrl-Left over several blanks", true, 20, "ab   cd",
       Keys({End, Left, CtrlLeft, CtrlLeft, "X", Enter}), "Xab   cd"},
      {"Ctrl-Right goes to the next word", true, 20, "abc def", Keys({Home, CtrlRight, "X", Enter}),
       "abc Xdef"},
      {"Ctrl-Right from the last word goes after the text", true, 20, "abc def",
       Keys({Home, CtrlRight, CtrlRight, "X", Enter}), "abc defX"},
  };
  // Cases share one fixture, so InsertMode is set per case, and ScriptEmpty proves Enter used up
  // the script; any key left over would leak into the next case.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    input.InsertMode = c.insertMode;
    Script(c.keys);
    // Width stays 20 for every case, so only MaxLen limits the text, e.g. "abcd" with MaxLen 3
    // returns "abc".
    EXPECT_EQ(Edit(c.maxLen, 20, c.initial), c.expected);
    EXPECT_EQ(input.EditExit, kExitNext);
    EXPECT_TRUE(console.ScriptEmpty());
  }
}

// Every ending key returns the edited text, not the initial one. End comes first so "ed" appends
// to "typ" instead of replacing it.
TEST_F(LineEditorTest, EndingKeysSetEditExitAndKeepTheEditedText) {
  using namespace key;
  const std::vector<std::pair<uint16_t, uint16_t>> cases = {
      {Up, kExitPrevious}, {ShiftTab, kExitPrevious}, {Enter, kExitNext}, {Tab, kExitNext},
      {Down, kExitNext},   {Esc, kExitEsc},           {PgUp, kExitPgUp},  {PgDn, kExitPgDn},
  };
  for (auto [code, exit] : cases) {
    SCOPED_TRACE(code);
    // Cleared so that each case proves its own key set EditExit.
    input.EditExit = 0;
    Script(Keys({End, "ed", code}));
    EXPECT_EQ(Edit(20, 20, "typ"), "typed");
    EXPECT_EQ(input.EditExit, exit);
  }
}

// 60 letters in a 40-cell field at columns 5..44. At the end the left arrow takes column 5 and
// columns 6..44 show the last 39 characters, from index 60 - 39 = 21. The cursor sits one cell
// past the field, at column 45. Home shows the first 39 characters and puts the right arrow at
// column 44.
TEST_F(LineEditorTest, LongTextScrollsWithArrows) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += static_cast<char>('A' + i % 26);
  // Field at columns 5..44; the cell just right of it is column 45.
  console
      .Then([&] {
        EXPECT_EQ(Char(5, 3), kLeftArrow);
        EXPECT_EQ(Attr(5, 3), kArrowAttr);
        EXPECT_EQ(Text(6, 3, 39), text.substr(21, 39));
        EXPECT_TRUE(AllAttr(6, 3, 39, input.EditAttr));
        EXPECT_EQ(screen.CursorColumn, 45);
        EXPECT_EQ(screen.CursorRow, 3);
      })
      .Key(key::Home)
      .Then([&] {
        EXPECT_EQ(Text(5, 3, 39), text.substr(0, 39));
        EXPECT_EQ(Char(44, 3), kRightArrow);
        EXPECT_EQ(Attr(44, 3), kArrowAttr);
        EXPECT_EQ(screen.CursorColumn, 5);
      })
      .Key(key::End)
      .Then([&] {
        EXPECT_EQ(Char(5, 3), kLeftArrow);
        EXPECT_EQ(Text(6, 3, 39), text.substr(21, 39));
        EXPECT_EQ(screen.CursorColumn, 45);
      })
      .Key(key::Enter);
  // On Enter the field is redrawn from the start of the text in DoneAttr with no arrows, so 40
  // characters fill columns 5..44 and column 45 stays blank.
  input.DoneAttr = 0x07;
  EXPECT_EQ(Edit(79, 40, text), text);
  EXPECT_EQ(Text(5, 3, 40), text.substr(0, 40));
  EXPECT_TRUE(AllAttr(5, 3, 40, 0x07));
  EXPECT_EQ(Char(45, 3), ' ');
}

TEST_F(LineEditorTest, ViewFollowsDeletionAndCursorMoves) {
  // Width 10, a 20-character text: the left arrow and characters 12..20.
  const std::string text = "abcdefghijklmnopqrst";
  // The cursor starts after the text, so the view shows the arrow and the last 9 characters, "l"
  // to "t".
  console.Then([&] { EXPECT_EQ(Text(5, 3, 10), "\x11lmnopqrst"); });
  for (int i = 0; i < 5; ++i) console.Key(key::Backspace);
  // The shorter text slides back so that it still fills the field.
  console.Then([&] {
    // After five Backspaces the text has 15 characters. The field shows the arrow and characters
    // 7..15 ("g" to "o"), and the cursor is at 5 + 10 = 15, right after the field.
    EXPECT_EQ(Text(5, 3, 10), "\x11ghijklmno");
    EXPECT_EQ(screen.CursorColumn, 15);
  });
  console.Key(key::Enter);
  EXPECT_EQ(Edit(30, 10, text), "abcdefghijklmno");
}

TEST_F(LineEditorTest, ScrollByOneCharacterShowsTheStartInstead) {
  // 11 characters in 10 cells: at the end the first two are hidden behind the arrow; moving to
  // the second character shows the text from its start with the right arrow.
  const std::string text = "abcdefghijk";
  console.Then([&] {
    EXPECT_EQ(Text(5, 3, 10),
              "\x11"
              "cdefghijk");
    EXPECT_EQ(screen.CursorColumn, 15);
  });
  // Ten Lefts from position 11 bring the cursor before "b". Rather than scroll by one cell, the
  // view shows the text from its start, with the cursor at column 6 over "b".
  for (int i = 0; i < 10; ++i) console.Key(key::Left);
  console.Then([&] {
    EXPECT_EQ(Text(5, 3, 10), "abcdefghi\x10");
    EXPECT_EQ(screen.CursorColumn, 6);
  });
  console.Key(key::Esc);
  EXPECT_EQ(Edit(20, 10, text), text);
}

// A text exactly as long as the width fills columns 5..14. The cells at columns 4 and 15 stay
// blank because no arrow is needed, and the cursor after the text is at column 15.
TEST_F(LineEditorTest, ExactWidthTextShowsNoArrows) {
  console
      .Then([&] {
        EXPECT_EQ(Text(4, 3, 12), " abcdefghij ");
        EXPECT_TRUE(AllAttr(5, 3, 10, input.EditAttr));
        EXPECT_EQ(screen.CursorColumn, 15);
      })
      .Key(key::Enter);
  EXPECT_EQ(Edit(30, 10, "abcdefghij"), "abcdefghij");
}

// The '#' cells show that EditLine blanks the unused part of a short field. During the edit the
// field and screen.TextAttr use EditAttr. On exit the field is redrawn in DoneAttr, while TextAttr
// keeps the EditAttr value.
TEST_F(LineEditorTest, ShortTextIsBlankFilledAndRedrawnInDoneAttr) {
  input.EditAttr = 0x70;
  input.DoneAttr = 0x0F;
  for (int column = 5; column < 15; ++column) screen.Video.At(column, 3) = Cell{'#', 0x1F};
  console
      .Then([&] {
        EXPECT_EQ(Text(5, 3, 10), "ab        ");
        EXPECT_TRUE(AllAttr(5, 3, 10, 0x70));
        EXPECT_EQ(screen.TextAttr, 0x70);
      })
      .Key(key::Backspace)
      .Key(key::Enter);
  EXPECT_EQ(Edit(10, 10, "ab"), "a");
  EXPECT_EQ(Text(5, 3, 10), "a         ");
  EXPECT_TRUE(AllAttr(5, 3, 10, 0x0F));
  EXPECT_EQ(screen.TextAttr, 0x70);
}

// The first check expects the insert cursor, so the field starts in insert mode. Three Ins presses
// leave overwrite mode, and both InsertMode and the cursor shape remain after EditLine returns.
TEST_F(LineEditorTest, CursorShapeFollowsInsertMode) {
  console.Then([&] { EXPECT_EQ(screen.CursorShape, screen.InsertCursor); })
      .Key(key::Ins)
      .Then([&] { EXPECT_EQ(screen.CursorShape, screen.NormalCursor); })
      .Key(key::Ins)
      .Then([&] { EXPECT_EQ(screen.CursorShape, screen.InsertCursor); })
      .Key(key::Ins)
      .Key(key::Enter);
  Edit(10, 10, "");
  EXPECT_FALSE(input.InsertMode);  // the choice carries over to the next field
  EXPECT_EQ(screen.CursorShape, screen.NormalCursor);
}

// Column and row are relative to screen.Window, whose corner counts as (1,1). Field (3,3) in a
// window at (21,10) lands at 21 + 3 - 1 = 23 and 10 + 3 - 1 = 12, and the cursor after 5
// characters is at 28.
TEST_F(LineEditorTest, PositionsCountInsideTheTextWindow) {
  screen.Window = TextWindow{21, 10, 60, 14};
  console
      .Then([&] {
        EXPECT_EQ(Text(23, 12, 5), "hello");
        EXPECT_EQ(screen.CursorColumn, 28);
        EXPECT_EQ(screen.CursorRow, 12);
      })
      .Key(key::Enter);
  EXPECT_EQ(EditLine(screen, input, 3, 3, 5, 5, 0, "hello"), "hello");
}

// A 5-cell field at columns 76..80 of row 25 would put the cursor at 81 after the text; the test
// expects it held at 80.
TEST_F(LineEditorTest, CursorStaysOnTheScreenAfterAFieldInTheLastColumn) {
  console.Then([&] { EXPECT_EQ(screen.CursorColumn, 80); }).Key(key::Enter);
  EXPECT_EQ(Edit(5, 5, "abcde", 76, 25), "abcde");
}

// With PasswordMode each typed character shows as '*', but the real text is returned. The stars
// stay after Esc, and the field keeps EditAttr instead of being redrawn in DoneAttr.
TEST_F(LineEditorTest, PasswordModeShowsStarsAndLeavesThemOnExit) {
  screen.PasswordMode = true;
  input.DoneAttr = 0x07;
  console.Type("Se")
      .Then([&] { EXPECT_EQ(Text(5, 3, 15), "**             "); })
      .Type("cre")
      .Then([&] { EXPECT_EQ(Text(5, 3, 15), "*****          "); })
      .Key(key::Esc);
  EXPECT_EQ(Edit(15, 15, ""), "Secre");
  EXPECT_EQ(input.EditExit, kExitEsc);
  EXPECT_EQ(Text(5, 3, 15), "*****          ");
  EXPECT_TRUE(AllAttr(5, 3, 15, input.EditAttr));
}

// F1 calls HelpHook once and is not typed into the text; the keys before and after it still build
// "ab".
TEST_F(LineEditorTest, F1CallsTheHelpHookAndEditingGoesOn) {
  int helpCalls = 0;
  screen.HelpHook = [&] { ++helpCalls; };
  Script(Keys({"a", key::F1, "b", key::Enter}));
  EXPECT_EQ(Edit(10, 10, ""), "ab");
  EXPECT_EQ(helpCalls, 1);
}

// With no HelpHook set, F1 still counts as a first key, so the initial "x" is kept.
TEST_F(LineEditorTest, F1WithoutHelpHookIsHarmless) {
  Script(Keys({key::F1, key::Enter}));
  EXPECT_EQ(Edit(10, 10, "x"), "x");
}

// PadTo cuts longer text to the width and pads shorter text with the fill character, a blank by
// default; a width of 0 gives an empty string.
TEST(PadToTest, CutsOrFillsToWidth) {
  EXPECT_EQ(PadTo("abc", 5), "abc  ");
  EXPECT_EQ(PadTo("abcdef", 3), "abc");
  EXPECT_EQ(PadTo("", 2, '.'), "..");
  EXPECT_EQ(PadTo("abc", 0), "");
}

}  // namespace
}  // namespace vuvi::test
