/*
 * Drives each field editor through a scripted console and checks both the value it returns and the
 * screen cells it leaves. A script of keys, typed text and Then checks is consumed as the editor
 * reads input, so those checks see the screen partway through an edit. All editors share a
 * FieldInput holding the attributes, the insert mode and the exit code set by the key that ended
 * the edit. Most fields show arrow markers while they are edited and brackets afterwards.
 */
#include "input/field_editors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "unit/input/input_fixture.h"

namespace vuvi::test {
namespace {

// Markers are single character cells: 16 is drawn one column before the field and 17 one column
// past its end.
constexpr uint8_t kMarkerRight = 16;  // the arrow before a field points right
constexpr uint8_t kMarkerLeft = 17;

class FieldEditorsTest : public InputTest {
 protected:
  // Arrows sit one column before the field and one past its width, both in attribute 15. This is
  // how a field looks while it is being edited.
  void ExpectArrowsAround(int column, int row, int width) {
    EXPECT_EQ(Char(column - 1, row), kMarkerRight);
    EXPECT_EQ(Attr(column - 1, row), 15);
    EXPECT_EQ(Char(column + width, row), kMarkerLeft);
    EXPECT_EQ(Attr(column + width, row), 15);
  }
  // Once the edit ends, the markers become brackets in attribute 7.
  void ExpectBracketsAround(int column, int row, int width) {
    EXPECT_EQ(Char(column - 1, row), '[');
    EXPECT_EQ(Attr(column - 1, row), 7);
    EXPECT_EQ(Char(column + width, row), ']');
    EXPECT_EQ(Attr(column + width, row), 7);
  }
};

// ---- Markers, text fields ---------------------------------------------------------------------

TEST_F(FieldEditorsTest, TextFieldShowsArrowsWhileEditingAndBracketsAfter) {
  // 60 characters is more than the 40 cells the field shows.
  std::string comment(60, 'c');
  console
      .Then([&] {
        ExpectArrowsAround(16, 7, 40);
        // The field's own first cell holds character 17 in attribute 10. This is separate from the
        // attribute-15 marker one column to its left.
        EXPECT_EQ(Char(16, 7), 17);  // scroll arrow of the long text
        EXPECT_EQ(Attr(16, 7), 10);
      })
      .Type("ok")
      .Key(key::Enter);
  // Only the typed text comes back, so typing replaced all 60 characters. The cell after "ok" is
  // blank.
  EXPECT_EQ(EditText(screen, input, 16, 7, 79, 40, comment), "ok");
  ExpectBracketsAround(16, 7, 40);
  EXPECT_EQ(Text(16, 7, 3), "ok ");
}

TEST_F(FieldEditorsTest, MarkersOfAFieldInColumnOneStayOnTheScreen) {
  // Cell 80 of row 1 comes just before column 1 of row 2, so a marker drawn at column 0 would land
  // there. It must stay untouched.
  screen.Video.At(80, 1) = Cell{'x', 0x07};
  ShowFieldArrows(screen, 1, 2, 5);
  EXPECT_EQ(Char(80, 1), 'x');
  EXPECT_EQ(Char(6, 2), kMarkerLeft);
}

// ---- Numbers ----------------------------------------------------------------------------------

TEST_F(FieldEditorsTest, NumberKeepsTheOldValueUnlessTheTextIsANumberInRange) {
  struct Case {
    int32_t min, max;
    std::vector<uint16_t> keys;
    int32_t expected;
    const char* shown;
  };
  // Out-of-range, negative, blank-containing or Ctrl-Y-emptied entries keep the old 10. Leading
  // zeros are dropped and $1F reads as hex 31. End then 5 appends to 10, and even Esc takes the
  // new 105.
  const std::vector<Case> cases = {
      {0, 32500, Keys({"40000", key::Enter}), 10, "10   "},
      {0, 32500, Keys({"-5", key::Enter}), 10, "10   "},
      {0, 32500, Keys({"00012", key::Enter}), 12, "12   "},
      {0, 32500, Keys({"12 ", key::Enter}), 10, "10   "},
      {0, 32500, Keys({key::CtrlY, key::Enter}), 10, "10   "},
      {0, 32500, Keys({"32500", key::Enter}), 32500, "32500"},
      {0, 32500, Keys({"$1F", key::Enter}), 31, "31   "},
      {-32000, 32000, Keys({"-300", key::Enter}), -300, "-300 "},
      {0, 64500, Keys({key::End, "5", key::Esc}), 105, "105  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Script(c.keys);
    EXPECT_EQ(EditNumber(screen, input, 16, 6, 5, c.min, c.max, 10), c.expected);
    EXPECT_EQ(Text(16, 6, 5), c.shown);
    // The finished number is drawn left-aligned in attribute 14 across all five cells, padded with
    // blanks.
    EXPECT_TRUE(AllAttr(16, 6, 5, 14));
    ExpectBracketsAround(16, 6, 5);
    EXPECT_TRUE(console.ScriptEmpty());
  }
}

TEST_F(FieldEditorsTest, NumberFieldEditsAtMostWidthCharacters) {
  console
      .Then([&] {
        ExpectArrowsAround(16, 6, 5);
        EXPECT_EQ(Text(16, 6, 5), "10   ");
      })
      .Type("123456")
      .Key(key::Tab);
  // The sixth digit finds no room, so 12345 is taken. Tab ends the edit as a move to the next
  // field.
  EXPECT_EQ(EditNumber(screen, input, 16, 6, 5, 0, 64500, 10), 12345);
  EXPECT_EQ(input.EditExit, kExitNext);
}

TEST_F(FieldEditorsTest, NumberWiderThanTheFieldIsKeptWhenLeftAlone) {
  // -12345 starts cut to "-1234" in five cells; leaving it must not store -1234.
  Script(Keys({key::Enter}));
  EXPECT_EQ(EditNumber(screen, input, 16, 20, 5, -32000, 32000, -12345), -12345);
  Script(Keys({key::Enter}));
  // 123456789 does not fit eight cells either, and left alone it comes back whole.
  EXPECT_EQ(EditNumber(screen, input, 16, 18, 8, 0, 99999999, 123456789), 123456789);
  // Typing still works as usual.
  Script(Keys({key::Backspace, key::Enter}));
  // Backspace removes the last shown digit of "-1234", leaving -123.
  EXPECT_EQ(EditNumber(screen, input, 16, 20, 5, -32000, 32000, -12345), -123);
  // Typing exactly the shown digits anew is an entry like any other.
  Script(Keys({"-1234", key::Enter}));
  EXPECT_EQ(EditNumber(screen, input, 16, 20, 5, -32000, 32000, -12345), -1234);
  Script(Keys({key::Enter}));
  // A ten-digit value is wider than the nine cells that 999999999 gives, yet it returns whole when
  // untouched.
  EXPECT_EQ(EditLongNumber(screen, input, 0, 999999999, 1234567890, 37, 21), 1234567890);
}

TEST_F(FieldEditorsTest, LongNumberShowsWhatWasTypedEvenWhenNotTaken) {
  input.DoneAttr = 0x07;
  Script(Keys({"abc", key::Enter}));
  // abc is not a number, so the old 5 stays, but the cells keep the typed text in DoneAttr.
  EXPECT_EQ(EditLongNumber(screen, input, 0, 999999999, 5, 37, 21), 5);
  EXPECT_EQ(Text(37, 21, 9), "abc      ");
  EXPECT_TRUE(AllAttr(37, 21, 3, 0x07));
  // Long numbers are edited without arrows or brackets, so the cell before column 37 stays blank.
  EXPECT_EQ(Char(36, 21), ' ');  // no markers
}

TEST_F(FieldEditorsTest, LongNumberFieldIsAsWideAsTheDigitsOfMax) {
  Script(Keys({"1234567890", key::Enter}));
  // The width is the digit count of max. Nine cells for 999999999 drop the tenth digit, and four
  // cells for 9999 drop the fifth. -1 is not taken, so 5 stays.
  EXPECT_EQ(EditLongNumber(screen, input, 0, 999999999, 5, 37, 21), 123456789);
  Script(Keys({"12345", key::Enter}));
  EXPECT_EQ(EditLongNumber(screen, input, 0, 9999, 5, 37, 21), 1234);
  Script(Keys({"-1", key::Enter}));
  EXPECT_EQ(EditLongNumber(screen, input, 0, 9999, 5, 37, 21), 5);
}

// ---- Dates and times --------------------------------------------------------------------------

struct PartsCase {
  const char* name;
  // Copied into FieldInput.InsertMode before the edit, since insert and overwrite typing give
  // different results.
  bool insertMode;
  // The stored text: MM-DD-YY for dates and HH:MM for times.
  const char* value;
  std::vector<uint16_t> keys;
  const char* expected;
};

TEST_F(FieldEditorsTest, DateEditing) {
  using namespace key;
  // Dates are stored MM-DD-YY but shown and typed as DD.MM.YY. So 3.1191 types day 3, ends it with
  // the full stop, then types month 11 and year 91, and the result is stored as 11-03-91.
  const std::vector<PartsCase> cases = {
      {"nothing typed", true, "12-24-90", Keys({Enter}), "12-24-90"},
      {"insert: first digit empties the field", true, "12-24-90", Keys({"3.1191", Enter}),
       "11-03-91"},
      {"Ctrl-Y empties every part", true, "12-24-90", Keys({CtrlY, Enter}), "00-00-00"},
      {"overwrite: full stop ends the day", false, "12-24-90", Keys({"1.", Enter}), "12-01-90"},
      {"no range test", true, "12-24-90", Keys({"451399", Enter}), "13-45-99"},
      {"damaged stored date", true, "xx-yy-zz", Keys({Enter}), "00-00-00"},
      {"insert at a part start pushes the digit right", false, "12-24-90",
       Keys({Ins, Right, Right, "7", Enter}), "71-24-90"},
      {"Del at a part start pulls the second digit left", true, "12-24-90",
       Keys({Home, Del, Enter}), "12-04-90"},
      {"Backspace from the end blanks the last digit", true, "12-24-90",
       Keys({End, Backspace, Enter}), "12-24-09"},
      {"Backspace steps back over the separator", false, "12-24-90",
       Keys({Home, Right, Right, Backspace, Enter}), "12-02-90"},
      {"Backspace at the start deletes there", false, "12-24-90", Keys({Home, Backspace, Enter}),
       "12-04-90"},
      {"Ctrl-R brings back the initial value", true, "12-24-90", Keys({"1111", CtrlR, Enter}),
       "12-24-90"},
      {"typing after the end is ignored", false, "12-24-90", Keys({End, "5", Enter}), "12-24-90"},
      {"Ctrl-Right moves part by part", false, "12-24-90",
       Keys({Home, CtrlRight, "3", CtrlRight, "4", CtrlRight, "5", Enter}), "32-24-45"},
      {"Ctrl-Right from the year start goes to its second digit", false, "12-24-90",
       Keys({Home, CtrlRight, CtrlRight, CtrlRight, "5", Enter}), "12-24-95"},
      {"Ctrl-Left from the end goes to the month's second digit", false, "12-24-90",
       Keys({End, CtrlLeft, "7", Enter}), "17-24-90"},
      {"Ctrl-Left from the month goes to the day's second digit, then the first", false, "12-24-90",
       Keys({Home, CtrlRight, CtrlLeft, CtrlLeft, "3", Enter}), "12-34-90"},
      {"blank in a part reads as nothing", false, "12-24-90", Keys({Home, " ", Enter}), "12-04-90"},
      {"full stop elsewhere does nothing", false, "12-24-90", Keys({Home, ".", "3", Enter}),
       "12-34-90"},
      {"Left and Right step over separators", false, "12-24-90",
       Keys({Home, Right, Right, Left, "8", Enter}), "12-28-90"},
  };
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(c.name);
    input.InsertMode = c.insertMode;
    Script(c.keys);
    EXPECT_EQ(EditDate(screen, input, 16, 10, c.value), c.expected);
    EXPECT_TRUE(console.ScriptEmpty());
  }
}

TEST_F(FieldEditorsTest, DateShowsThePartBeingTypedUntilTheCursorLeavesIt) {
  input.InsertMode = true;
  // In insert mode the first digit clears every part to 00 and shows the day being typed as "3 ",
  // with the cursor after it. The full stop pads the day to 03 and moves the cursor past the
  // separator to column 19.
  console.Then([&] { EXPECT_EQ(Text(16, 10, 8), "24.12.90"); })
      .Type("3")
      .Then([&] {
        EXPECT_EQ(Text(16, 10, 8), "3 .00.00");
        EXPECT_EQ(screen.CursorColumn, 17);
        EXPECT_EQ(screen.CursorShape, screen.InsertCursor);
      })
      .Type(".")
      .Then([&] {
        EXPECT_EQ(Text(16, 10, 8), "03.00.00");
        EXPECT_EQ(screen.CursorColumn, 19);
      })
      .Key(key::Enter);
  EditDate(screen, input, 16, 10, "12-24-90");
}

TEST_F(FieldEditorsTest, DateOverwriteMovesOnWithinThePart) {
  input.InsertMode = false;
  console.Type("1")
      .Then([&] {
        // Overwrite puts the 1 over the first digit of 24, giving 14. The full stop then ends the
        // day with only the typed 1, so it becomes 01.
        EXPECT_EQ(Text(16, 10, 8), "14.12.90");
        EXPECT_EQ(screen.CursorColumn, 17);
        EXPECT_EQ(screen.CursorShape, screen.NormalCursor);
      })
      .Type(".")
      .Then([&] {
        EXPECT_EQ(Text(16, 10, 8), "01.12.90");
        EXPECT_EQ(screen.CursorColumn, 19);
      })
      .Key(key::Enter);
  EXPECT_EQ(EditDate(screen, input, 16, 10, "12-24-90"), "12-01-90");
}

TEST_F(FieldEditorsTest, DateEndsDrawnInEditAttrWithTheNormalCursor) {
  input.EditAttr = 0x0E;
  input.DoneAttr = 0x07;
  input.InsertMode = true;
  Script(Keys({"5", key::PgDn}));
  // The 5 empties the field and starts the day. PgDn ends the edit with the day half typed, and it
  // is taken as 05.
  EXPECT_EQ(EditDate(screen, input, 16, 10, "12-24-90"), "00-05-00");
  EXPECT_EQ(input.EditExit, kExitPgDn);
  EXPECT_EQ(Text(16, 10, 8), "05.00.00");
  // Even when the edit has ended, the date cells keep EditAttr 0x0E rather than DoneAttr.
  EXPECT_TRUE(AllAttr(16, 10, 8, 0x0E));
  EXPECT_EQ(screen.CursorShape, screen.NormalCursor);
}

TEST_F(FieldEditorsTest, DateEndStopsAfterTheLastDigit) {
  // With the year emptied (it is the part being edited, so it stays blank), End goes past the
  // month and over the separator to the year's first position.
  input.InsertMode = false;
  // Home and two Ctrl-Right reach the year, the two Del empty it, and Right moves to column 23,
  // the year's second cell.
  console.Key(key::Home)
      .Key(key::CtrlRight)
      .Key(key::CtrlRight)
      .Key(key::Del)
      .Key(key::Del)
      .Key(key::Right)
      .Then([&] { EXPECT_EQ(screen.CursorColumn, 16 + 7); })
      .Key(key::End)
      .Then([&] {
        EXPECT_EQ(Text(16, 10, 8), "24.12.  ");
        // End stops at column 22, the year's first cell, because the emptied year has no digit to
        // stand after.
        EXPECT_EQ(screen.CursorColumn, 16 + 6);
      })
      .Key(key::Enter);
  // The emptied year is stored as 00.
  EXPECT_EQ(EditDate(screen, input, 16, 10, "12-24-90"), "12-24-00");
}

TEST_F(FieldEditorsTest, TimeEditing) {
  using namespace key;
  // A full stop or colon ends the hours. In 5.7 the hours become 05, and then the 7 is inserted at
  // the start of the minutes, pushing the 0 right, so the minutes become 70.
  const std::vector<PartsCase> cases = {
      {"empty value reads 00:00", true, "", Keys({Enter}), "00:00"},
      {"value not in HH:MM form", true, "ab:30", Keys({Enter}), "00:30"},
      {"insert: first digit empties the field", true, "12:30", Keys({"9", Enter}), "09:00"},
      {"overwrite: first digit replaces one", false, "12:30", Keys({"9", Enter}), "92:30"},
      {"full stop works like the colon", true, "12:30", Keys({"5.7", Enter}), "05:70"},
      {"colon moves to the minutes", true, "12:30", Keys({"8:45", Enter}), "08:45"},
      {"no range test", true, "12:30", Keys({"9999", Enter}), "99:99"},
      {"Ctrl-Right and Ctrl-Left", false, "12:30",
       Keys({Home, CtrlRight, CtrlRight, "7", CtrlLeft, "4", Enter}), "14:37"},
      {"Ctrl-Y", true, "12:30", Keys({CtrlY, Enter}), "00:00"},
      {"Ctrl-R", true, "12:30", Keys({"1", CtrlR, Enter}), "12:30"},
  };
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(c.name);
    input.InsertMode = c.insertMode;
    Script(c.keys);
    EXPECT_EQ(EditTime(screen, input, 44, 10, c.value), c.expected);
    EXPECT_TRUE(console.ScriptEmpty());
  }
}

TEST_F(FieldEditorsTest, TimeShowsTheHoursBeingTyped) {
  input.InsertMode = true;
  // The first digit clears the minutes to 00 and shows the hours as "9 ". Esc still keeps the
  // typed value 09:00 and records kExitEsc.
  console.Then([&] { EXPECT_EQ(Text(44, 10, 5), "12:30"); })
      .Type("9")
      .Then([&] { EXPECT_EQ(Text(44, 10, 5), "9 :00"); })
      .Key(key::Esc);
  EXPECT_EQ(EditTime(screen, input, 44, 10, "12:30"), "09:00");
  EXPECT_EQ(input.EditExit, kExitEsc);
}

TEST_F(FieldEditorsTest, InsInDateAndTimeChangesTheModeForLaterFields) {
  input.InsertMode = true;
  Script(Keys({key::Ins, key::Enter}));
  // Ins flips FieldInput.InsertMode itself, so the new mode carries over to the next field.
  EditTime(screen, input, 44, 10, "12:30");
  EXPECT_FALSE(input.InsertMode);
}

TEST_F(FieldEditorsTest, DateAndTimeFieldsCarryMarkers) {
  console.Then([&] { ExpectArrowsAround(16, 10, 8); }).Key(key::Enter);
  // EditDateField and EditTimeField wrap the bare editors with markers: arrows during the edit and
  // brackets once it ends.
  EXPECT_EQ(EditDateField(screen, input, 16, 10, "12-24-90"), "12-24-90");
  ExpectBracketsAround(16, 10, 8);

  console.Then([&] { ExpectArrowsAround(44, 10, 5); }).Key(key::Enter);
  EXPECT_EQ(EditTimeField(screen, input, 44, 10, "18:30"), "18:30");
  ExpectBracketsAround(44, 10, 5);
}

// ---- Letter, sex, check marks, flag sets -------------------------------------------------------

TEST_F(FieldEditorsTest, LetterIsUpperCasedWhenTyped) {
  input.DoneAttr = 0x07;
  console.Then([&] { EXPECT_EQ(Char(30, 20), 'Z'); }).Key(key::Enter);
  // The stored z shows upper-cased, but it comes back unchanged when no letter is typed.
  EXPECT_EQ(EditLetter(screen, input, 30, 20, 'z'), 'z');
  EXPECT_EQ(Char(30, 20), 'Z');
  EXPECT_EQ(Attr(30, 20), 0x07);

  Script(Keys({"x", key::Enter}));
  EXPECT_EQ(EditLetter(screen, input, 30, 20, 'z'), 'X');

  // Only a blank or a letter can be typed: the field holds a protocol letter or none.
  Script(Keys({"q", "?", "7", 0xFF, 0x84, 0xE1, key::Enter}));
  // Digits, punctuation and bytes above 127 are ignored, so the last accepted key, q, gives Q.
  EXPECT_EQ(EditLetter(screen, input, 30, 20, 'z'), 'Q');
  Script(Keys({"q", " ", "-", key::Enter}));
  EXPECT_EQ(EditLetter(screen, input, 30, 20, 'z'), ' ');
}

TEST_F(FieldEditorsTest, SexSwitchesWithBlankAndLetters) {
  // Blank flips the value, f or F sets female and m or M sets male, so "fm" ends male and "FF"
  // stays female. Starting from male, z leaves it male.
  const std::vector<std::pair<std::vector<uint16_t>, bool>> cases = {
      {Keys({key::Enter}), false},          {Keys({" ", key::Enter}), true},
      {Keys({"  ", key::Enter}), false},    {Keys({"f", key::Enter}), true},
      {Keys({"F", "F", key::Enter}), true}, {Keys({"fm", key::Enter}), false},
      {Keys({"M", key::Enter}), false},     {Keys({"z", key::Enter}), false},
  };
  for (const auto& [keys, female] : cases) {
    Script(keys);
    // The field shows "Female" or " Male " across six cells in attribute 14.
    EXPECT_EQ(EditSex(screen, input, 44, 6, false), female);
    EXPECT_EQ(Text(44, 6, 6), female ? "Female" : " Male ");
    EXPECT_TRUE(AllAttr(44, 6, 6, 14));
  }
}

TEST_F(FieldEditorsTest, CheckTogglesAndIgnoresPageKeys) {
  input.DoneAttr = 0x07;
  // Character 250 is the unchecked mark and 254 the checked one. PgUp and PgDn do not end a check
  // field, which stays in EditAttr.
  console.Then([&] { EXPECT_EQ(Char(10, 5), 250); })
      .Key(key::PgDn)
      .Key(key::PgUp)
      .Then([&] {
        EXPECT_EQ(Char(10, 5), 250);
        EXPECT_EQ(Attr(10, 5), input.EditAttr);
      })
      .Key(key::Right)
      .Then([&] { EXPECT_EQ(Char(10, 5), 254); })
      .Key(' ')
      .Key(key::Left)
      .Key(key::Down);
  // Right, blank and Left each flip the mark, so three flips from false give true. Down ends the
  // edit as kExitNext and draws the mark in DoneAttr.
  EXPECT_TRUE(EditCheck(screen, input, 10, 5, false));
  EXPECT_EQ(input.EditExit, kExitNext);
  EXPECT_EQ(Char(10, 5), 254);
  EXPECT_EQ(Attr(10, 5), 0x07);
  EXPECT_EQ(screen.CursorShape, screen.NormalCursor);
}

TEST_F(FieldEditorsTest, FlagSetTyping) {
  input.DoneAttr = 0x07;
  // With value 1, flag 1 shows as X and the rest as dashes. X sets the flag under the cursor and
  // blank flips it, each moving one cell right. Backspace steps back and clears that flag.
  console.Then([&] { EXPECT_EQ(Text(20, 8, 8), "X-------"); })
      .Type("XX ")
      .Then([&] {
        EXPECT_EQ(Text(20, 8, 8), "XXX-----");
        EXPECT_EQ(screen.CursorColumn, 23);
      })
      .Key(key::Backspace)
      .Then([&] {
        EXPECT_EQ(Text(20, 8, 8), "XX------");
        EXPECT_EQ(screen.CursorColumn, 22);
      })
      .Key(key::Enter);
  // Flags 1 and 2 stay set, and they are bits 0 and 1, giving 0x03.
  EXPECT_EQ(EditFlagSet(screen, input, 20, 8, 1), 0x03);
  EXPECT_EQ(Text(20, 8, 8), "XX------");
  EXPECT_TRUE(AllAttr(20, 8, 8, 0x07));
}

TEST_F(FieldEditorsTest, FlagSetKeys) {
  using namespace key;
  struct Case {
    uint8_t value;
    std::vector<uint16_t> keys;
    uint8_t expected;
  };
  // A dash clears, x sets and blank flips, so 0xFF becomes 0xFA with bits 0 and 2 cleared. End
  // puts the cursor past flag 8, where typing changes nothing.
  const std::vector<Case> cases = {
      {0xFF, Keys({"-", "x", " ", Enter}), 0xFA},
      {0x00, Keys({End, "X", Enter}), 0x00},        // after the last flag
      {0x00, Keys({End, Left, "x", Enter}), 0x80},  // flag 8 is bit 7
      {0x00, Keys({"xxxxxxxxx", Enter}), 0xFF},     // the ninth X is ignored
      {0x00, Keys({Right, Right, Left, "x", Home, "x", Enter}), 0x03},
      {0x0F, Keys({Home, Backspace, Enter}), 0x0F},        // nothing before flag 1
      {0x80, Keys({End, Right, Backspace, Enter}), 0x00},  // Right stops at 9
      {0x01, Keys({Left, Left, " ", Enter}), 0x00},        // Left stops at 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    Script(c.keys);
    EXPECT_EQ(EditFlagSet(screen, input, 20, 8, c.value), c.expected);
    EXPECT_TRUE(console.ScriptEmpty());
  }
}

// ---- What all editors share --------------------------------------------------------------------

using EditorRun = std::function<void(Screen&, FieldInput&)>;

// One call per editor with fixed places and starting values, so behaviour they all share can be
// checked in a single loop.
std::vector<std::pair<const char*, EditorRun>> AllEditors() {
  return {
      {"text", [](Screen& s, FieldInput& i) { EditText(s, i, 16, 2, 35, 35, "Name"); }},
      {"number", [](Screen& s, FieldInput& i) { EditNumber(s, i, 16, 6, 5, 0, 32500, 10); }},
      {"long number",
       [](Screen& s, FieldInput& i) { EditLongNumber(s, i, 0, 999999999, 7, 37, 21); }},
      {"date", [](Screen& s, FieldInput& i) { EditDate(s, i, 16, 10, "12-24-90"); }},
      {"time", [](Screen& s, FieldInput& i) { EditTime(s, i, 44, 10, "18:30"); }},
      {"letter", [](Screen& s, FieldInput& i) { EditLetter(s, i, 30, 20, 'Z'); }},
      {"sex", [](Screen& s, FieldInput& i) { EditSex(s, i, 44, 6, true); }},
      {"check", [](Screen& s, FieldInput& i) { EditCheck(s, i, 10, 5, true); }},
      {"flag set", [](Screen& s, FieldInput& i) { EditFlagSet(s, i, 20, 8, 0x11); }},
  };
}

TEST_F(FieldEditorsTest, EveryEditorEndsOnTheCommonKeys) {
  using namespace key;
  const std::vector<std::pair<uint16_t, uint16_t>> exits = {
      {Up, kExitPrevious}, {ShiftTab, kExitPrevious}, {Enter, kExitNext}, {Tab, kExitNext},
      {Down, kExitNext},   {Esc, kExitEsc},           {PgUp, kExitPgUp},  {PgDn, kExitPgDn},
  };
  for (const auto& [name, run] : AllEditors()) {
    for (auto [code, exit] : exits) {
      SCOPED_TRACE(std::string(name) + " key " + std::to_string(code));
      // A check field ignores PgUp and PgDn, so an Esc is scripted after them to end the edit.
      bool pageKeyInCheck = std::string(name) == "check" && (code == PgUp || code == PgDn);
      // Cleared before each run, so the exit code checked afterwards can only come from this run.
      input.EditExit = 0;
      console.Key(code);
      if (pageKeyInCheck) console.Key(Esc);
      run(screen, input);
      EXPECT_EQ(input.EditExit, pageKeyInCheck ? kExitEsc : exit);
      EXPECT_TRUE(console.ScriptEmpty());
    }
  }
}

TEST_F(FieldEditorsTest, EveryEditorCallsHelpOnF1AndGoesOn) {
  int helpCalls = 0;
  screen.HelpHook = [&] { ++helpCalls; };
  for (const auto& [name, run] : AllEditors()) {
    SCOPED_TRACE(name);
    helpCalls = 0;
    // Each F1 calls HelpHook and the edit goes on. Only the Enter ends it, as kExitNext.
    console.Key(key::F1).Key(key::F1).Key(key::Enter);
    run(screen, input);
    EXPECT_EQ(helpCalls, 2);
    EXPECT_EQ(input.EditExit, kExitNext);
  }
}

TEST_F(FieldEditorsTest, EditorsLeaveTheValueAloneWhenOnlyLeft) {
  input.InsertMode = true;
  // Esc with nothing typed returns each editor's starting value unchanged.
  Script(Keys({key::Esc}));
  EXPECT_EQ(EditText(screen, input, 16, 2, 35, 35, "Name"), "Name");
  Script(Keys({key::Esc}));
  EXPECT_EQ(EditNumber(screen, input, 16, 6, 5, 0, 32500, 10), 10);
  Script(Keys({key::Esc}));
  EXPECT_EQ(EditLongNumber(screen, input, 0, 999999999, 7, 37, 21), 7);
  Script(Keys({key::Esc}));
  EXPECT_EQ(EditSex(screen, input, 44, 6, true), true);
  Script(Keys({key::Esc}));
  EXPECT_EQ(EditCheck(screen, input, 10, 5, true), true);
  Script(Keys({key::Esc}));
  EXPECT_EQ(EditFlagSet(screen, input, 20, 8, 0x5A), 0x5A);
}

// ---- Start-up ----------------------------------------------------------------------------------

TEST(InitFieldInputTest, CursorShapesFollowTheColourTest) {
  ScriptedConsole console;
  FixedClock clock;
  // The normal cursor copies the shape found at start-up. The insert cursor is 0x0407 on a colour
  // screen and 0x070C on a monochrome one.
  console.SetStartupCursorShape(0x0B0C);
  Screen colour(console, clock);
  InitScreen(colour);
  InitFieldInput(colour);
  EXPECT_EQ(colour.NormalCursor, 0x0B0C);
  EXPECT_EQ(colour.InsertCursor, 0x0407);

  console.SetMonochrome(true);
  Screen mono(console, clock);
  InitScreen(mono);
  InitFieldInput(mono);
  EXPECT_EQ(mono.NormalCursor, 0x0B0C);
  EXPECT_EQ(mono.InsertCursor, 0x070C);
}

}  // namespace
}  // namespace vuvi::test
