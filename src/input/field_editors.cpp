/*
 * Edits one value at a screen position per call: text and numbers go through EditLine, dates and
 * times through PartsEditor over a fixed two-digit-parts layout, and a letter, sex, check mark or
 * flag set through small key loops. Every editor reads keys with GetFieldKey, calls help in place
 * on F1, and ends when ExitCodeOf gives a nonzero code, which it leaves in input.EditExit for the
 * caller. The field variants show markers beside the value while it is edited and brackets after.
 * InsertMode is kept in input, so a change made with Ins outlasts the field.
 */
#include "input/field_editors.h"

#include <array>
#include <optional>
#include <string>

#include "input/field_keys.h"
#include "input/line_editor.h"
#include "input/value_format.h"
#include "screen/keys.h"
#include "screen/output.h"

namespace vuvi {

namespace {

constexpr uint8_t kMarkerArrowAttr = 15;
constexpr uint8_t kBracketAttr = 7;
constexpr uint8_t kTextArrowAttr = 10;
constexpr uint8_t kNumberArrowAttr = 1;
constexpr uint8_t kShownNumberAttr = 14;
constexpr uint8_t kSexAttr = 14;
constexpr int kDateWidth = 8;
constexpr int kTimeWidth = 5;

// A marker cell is written only when it lies on the screen (a field may start in column 1).
void WriteMarker(Screen& screen, int column, int row, uint8_t attr, char mark) {
  if (column >= 1 && column <= kScreenColumns)
    WriteAt(screen, column, row, attr, std::string(1, mark));
}

// ---- Dates and times: one editor over a fixed two-digit-parts layout -----------------------

struct PartsLayout {
  int length;                    // text positions 1 .. length; length + 1 is after the end
  std::array<int, 3> partStart;  // first position of each part
  int partCount;
  char separator;
  // Where Ctrl-Right and Ctrl-Left go from a position (index 1 .. length + 1); 0 = stay.
  std::array<int, 10> wordRight;
  // Example for the date layout: Ctrl-Right from position 1 or 2 goes to 4, from 4 or 5 to 7, and
  // from 7 to 8; Ctrl-Left from 7, 8 or after the end at 9 goes to 5. A 0 entry, as at the
  // separators, leaves the cursor where it is.
  std::array<int, 10> wordLeft;
  // The second position of a part that the separator key may leave.
  std::array<int, 2> separatorKeyFrom;
  // In the date layout the separator key works from positions 2 and 5, the second positions of the
  // first two parts; in the time layout only from 2.
  int separatorKeyCount;
  bool fullStopAlsoSeparates;  // the time editor takes "." like ":"
};

// Ctrl-Right and Ctrl-Left tables are indexed by the cursor position (1 .. length + 1).
constexpr PartsLayout kDateLayout{
    .length = 8,
    .partStart = {1, 4, 7},
    .partCount = 3,
    .separator = '.',
    .wordRight = {0, 4, 4, 0, 7, 7, 0, 8, 0, 0},
    .wordLeft = {0, 0, 1, 0, 2, 2, 0, 5, 5, 5},
    .separatorKeyFrom = {2, 5},
    .separatorKeyCount = 2,
    .fullStopAlsoSeparates = false,
};

// Time text is five positions, two parts at 1 and 4 with ':' at 3; only the first two part starts
// count, as partCount is 2.
constexpr PartsLayout kTimeLayout{
    .length = 5,
    .partStart = {1, 4, 0},
    .partCount = 2,
    .separator = ':',
    .wordRight = {0, 4, 4, 0, 5, 0, 0, 0, 0, 0},
    .wordLeft = {0, 0, 1, 0, 2, 2, 2, 0, 0, 0},
    .separatorKeyFrom = {2, 0},
    .separatorKeyCount = 1,
    .fullStopAlsoSeparates = true,
};

// Edits text of exactly layout.length characters with the cursor pos_ running from 1 to one past
// the end and not resting on a separator; parts other than the one under the cursor are kept
// normalised to two digits on every key.
class PartsEditor {
 public:
  PartsEditor(Screen& screen, FieldInput& input, const PartsLayout& layout, int column, int row,
              std::string initial)
      : screen_(screen),
        input_(input),
        layout_(layout),
        column_(column),
        row_(row),
        initial_(Conform(std::move(initial))) {}

  // Runs the editor; returns the working text with every part normalised.
  std::string Run() {
    text_ = initial_;
    pos_ = 1;
    // In insert mode a digit or blank as the first key clears the whole field before it is typed;
    // in overwrite mode, or after any other first key, digits overwrite in place.
    bool firstKey = input_.InsertMode;
    for (;;) {
      NormaliseParts(ActivePart());
      WriteAt(screen_, column_, row_, input_.EditAttr, text_);
      ShowEditCursor(screen_, input_);
      PlaceCursor(screen_, column_ + pos_ - 1, row_);
      bool done = HandleKey(GetFieldKey(screen_, input_), firstKey);
      firstKey = false;
      if (done) break;
    }
    // Leaving normalises every part, also the one the cursor was in.
    NormaliseParts(-1);
    WriteAt(screen_, column_, row_, input_.EditAttr, text_);
    SetCursorShape(screen_, screen_.NormalCursor);
    return text_;
  }

 private:
  int AfterEnd() const { return layout_.length + 1; }
  bool IsSeparatorPos(int p) const {
    for (int i = 1; i < layout_.partCount; ++i)
      if (p == layout_.partStart[i] - 1) return true;
    return false;
  }
  bool IsPartStart(int p) const {
    for (int i = 0; i < layout_.partCount; ++i)
      if (p == layout_.partStart[i]) return true;
    return false;
  }
  int ActivePart() const {
    for (int i = 0; i < layout_.partCount; ++i)
      if (pos_ == layout_.partStart[i] || pos_ == layout_.partStart[i] + 1) return i;
    return -1;
  }
  char& At(int p) { return text_[static_cast<size_t>(p - 1)]; }

  // The working text is exactly the layout's length with its separators in place, whatever
  // the stored value held.
  std::string Conform(std::string text) const {
    text = PadTo(text, layout_.length);
    for (int p = 1; p <= layout_.length; ++p)
      if (IsSeparatorPos(p)) text[static_cast<size_t>(p - 1)] = layout_.separator;
    return text;
  }

  std::string EmptyMask() const { return Conform(std::string(layout_.length, ' ')); }

  // A part loses a blank second character, then a blank first one; what is left is read as a
  // number (0 when empty or unreadable) and written back as two digits.
  void NormaliseParts(int activePart) {
    for (int i = 0; i < layout_.partCount; ++i) {
      // The active part is left as typed so its digits can still be entered one by one; "3 "
      // becomes "03" only once the cursor leaves it.
      if (i == activePart) continue;
      int start = layout_.partStart[i];
      std::string part = text_.substr(static_cast<size_t>(start - 1), 2);
      if (part[1] == ' ') part.erase(1);
      if (!part.empty() && part[0] == ' ') part.erase(0, 1);
      std::optional<int32_t> number = ReadNumber(part);
      int value = number && *number >= 0 && *number <= 99 ? *number : 0;
      std::string digits = TwoDigits(static_cast<uint16_t>(value));
      At(start) = digits[0];
      At(start + 1) = digits[1];
    }
  }

  void StepRight() {
    ++pos_;
    // Stepping skips the separator: from position 2, Right lands on 4, not 3.
    if (IsSeparatorPos(pos_)) ++pos_;
  }
  void StepLeft() {
    --pos_;
    if (IsSeparatorPos(pos_)) --pos_;
  }

  void TypeDigit(char c, bool firstKey) {
    if (firstKey) {
      text_ = EmptyMask();
      pos_ = 1;
    }
    // A digit typed with the cursor after the end is ignored.
    if (pos_ > layout_.length) return;
    // Insert at a part's first position moves the old first character into the second and drops
    // the old second: "07" with 1 typed becomes "10".
    if (input_.InsertMode && IsPartStart(pos_)) At(pos_ + 1) = At(pos_);
    At(pos_) = c;
    StepRight();
  }

  void TypeSeparator() {
    for (int i = 0; i < layout_.separatorKeyCount; ++i) {
      if (pos_ != layout_.separatorKeyFrom[i]) continue;
      // Example: with "12" in the first part, typing 5 at position 1 then the separator blanks the
      // 2 and jumps to 4; the part "5 " is then normalised to "05".
      if (At(pos_) >= '0' && At(pos_) <= '9') At(pos_) = ' ';
      pos_ += 2;  // over the separator to the next part's first position
      return;
    }
  }

  void Delete() {
    if (pos_ > layout_.length) return;
    At(pos_) = ' ';
    // At a part's first position the second character moves up, so deleting at the start of "12"
    // gives "2 ".
    if (IsPartStart(pos_)) {
      At(pos_) = At(pos_ + 1);
      At(pos_ + 1) = ' ';
    }
  }

  // The cursor goes just after the last non-blank position, over a separator; with the last digit
  // at 5 in a date it lands on 7.
  void GoToEnd() {
    int last = 0;
    for (int p = 1; p <= layout_.length; ++p)
      if (At(p) != ' ' && !IsSeparatorPos(p)) last = p;
    pos_ = last + 1;
    if (IsSeparatorPos(pos_)) ++pos_;
  }

  // Acts on one key; returns true when the key ends the editor.
  bool HandleKey(uint16_t code, bool firstKey) {
    // A blank counts as a digit key: it overwrites the position with a blank.
    if ((code >= '0' && code <= '9') || code == ' ') {
      TypeDigit(static_cast<char>(code), firstKey);
      return false;
    }
    if (code == static_cast<uint8_t>(layout_.separator) ||
        (layout_.fullStopAlsoSeparates && code == '.')) {
      TypeSeparator();
      return false;
    }
    switch (code) {
      case key::Backspace:
        // Backspace at position 1 deletes there without moving; elsewhere it steps left, over a
        // separator, and deletes that position.
        if (pos_ > 1) StepLeft();
        Delete();
        break;
      case key::Del:
        Delete();
        break;
      case key::Left:
        if (pos_ > 1) StepLeft();
        break;
      case key::Right:
        if (pos_ < AfterEnd()) StepRight();
        break;
      case key::Home:
        pos_ = 1;
        break;
      case key::End:
        GoToEnd();
        break;
      case key::CtrlRight:
        if (int to = layout_.wordRight[static_cast<size_t>(pos_)]) pos_ = to;
        break;
      case key::CtrlLeft:
        if (int to = layout_.wordLeft[static_cast<size_t>(pos_)]) pos_ = to;
        break;
      case key::CtrlY:
        text_ = EmptyMask();
        pos_ = 1;
        break;
      case key::CtrlR:
        // Ctrl-R brings back the value as it was before editing, already conformed to the layout.
        text_ = initial_;
        pos_ = 1;
        break;
      case key::Ins:
        input_.InsertMode = !input_.InsertMode;
        break;
      case key::F1:
        CallHelp(screen_);
        break;
      default:
        if (uint16_t exit = ExitCodeOf(code)) {
          input_.EditExit = exit;
          return true;
        }
        break;
    }
    return false;
  }

  Screen& screen_;
  FieldInput& input_;
  const PartsLayout& layout_;
  int column_;
  int row_;
  const std::string initial_;
  std::string text_;
  int pos_ = 1;
};

// The value a number field ends with: the text read as a number when it lies in min .. max,
// else the old value. A value whose text is wider than the field starts cut short; left
// untouched, that cut text stands for the old value, not for a new number.
int32_t NumberFromField(std::string_view text, bool edited, int32_t min, int32_t max,
                        int32_t value) {
  if (!edited) return value;
  std::optional<int32_t> number = ReadNumber(text);
  return number && *number >= min && *number <= max ? *number : value;
}

// The number of decimal digits a value up to max needs (at least 1).
int DigitsOf(int32_t max) {
  int digits = 1;
  // Example: max 1000 passes limits 9, 99 and 999 and stops at 9999, giving 4 digits; limit is
  // 64-bit so it can reach 9999999999 without overflow, and the count stops at 10.
  for (int64_t limit = 9; max > limit && digits < 10; limit = limit * 10 + 9) ++digits;
  return digits;
}

}  // namespace

void ShowFieldArrows(Screen& screen, int column, int row, int width) {
  // Markers go one column before the field and one after its width; those off the screen are
  // skipped.
  WriteMarker(screen, column - 1, row, kMarkerArrowAttr, 16);
  WriteMarker(screen, column + width, row, kMarkerArrowAttr, 17);
}

void ShowFieldBrackets(Screen& screen, int column, int row, int width) {
  WriteMarker(screen, column - 1, row, kBracketAttr, '[');
  WriteMarker(screen, column + width, row, kBracketAttr, ']');
}

std::string EditText(Screen& screen, FieldInput& input, int column, int row, int maxLen, int width,
                     std::string_view value) {
  ShowFieldArrows(screen, column, row, width);
  std::string text = EditLine(screen, input, column, row, maxLen, width, kTextArrowAttr, value);
  ShowFieldBrackets(screen, column, row, width);
  return text;
}

int32_t EditNumber(Screen& screen, FieldInput& input, int column, int row, int width, int32_t min,
                   int32_t max, int32_t value) {
  ShowFieldArrows(screen, column, row, width);
  std::string initial = IntToStr(value);
  bool edited = false;
  std::string text =
      EditLine(screen, input, column, row, width, width, kNumberArrowAttr, initial, edited);
  int32_t result = NumberFromField(text, edited, min, max, value);
  // The field is redrawn with the value kept, so a rejected entry shows the old value again,
  // padded to the width.
  WriteAt(screen, column, row, kShownNumberAttr, PadTo(IntToStr(result), width));
  ShowFieldBrackets(screen, column, row, width);
  return result;
}

int32_t EditLongNumber(Screen& screen, FieldInput& input, int32_t min, int32_t max, int32_t value,
                       int column, int row) {
  // The field is as wide as max needs, so a range up to 99999 gives five positions.
  int width = DigitsOf(max);
  std::string initial = IntToStr(value);
  bool edited = false;
  std::string text =
      EditLine(screen, input, column, row, width, width, kNumberArrowAttr, initial, edited);
  if (text.size() > 11) text.resize(11);
  int32_t result = NumberFromField(text, edited, min, max, value);
  // The field goes on showing what was typed, also when it was not taken.
  WriteAt(screen, column, row, input.DoneAttr, text);
  return result;
}

std::string EditDate(Screen& screen, FieldInput& input, int column, int row,
                     std::string_view value) {
  // The parts editor is given ShownDate of the stored value, and its result goes through
  // StoredDate before it is returned.
  PartsEditor editor(screen, input, kDateLayout, column, row, ShownDate(value));
  return StoredDate(editor.Run());
}

std::string EditTime(Screen& screen, FieldInput& input, int column, int row,
                     std::string_view value) {
  PartsEditor editor(screen, input, kTimeLayout, column, row, NormalizeTime(value));
  // The time is returned in the form the editor produced from NormalizeTime, with no further
  // conversion.
  return editor.Run();
}

std::string EditDateField(Screen& screen, FieldInput& input, int column, int row,
                          std::string_view value) {
  ShowFieldArrows(screen, column, row, kDateWidth);
  std::string date = EditDate(screen, input, column, row, value);
  ShowFieldBrackets(screen, column, row, kDateWidth);
  return date;
}

std::string EditTimeField(Screen& screen, FieldInput& input, int column, int row,
                          std::string_view value) {
  ShowFieldArrows(screen, column, row, kTimeWidth);
  std::string time = EditTime(screen, input, column, row, value);
  ShowFieldBrackets(screen, column, row, kTimeWidth);
  return time;
}

char EditLetter(Screen& screen, FieldInput& input, int column, int row, char value) {
  screen.TextAttr = input.EditAttr;
  char current = value;
  for (;;) {
    PlaceCursor(screen, column, row);
    // Only the display is upper-cased; a value no key replaced is returned as it came.
    WriteAt(screen, column, row, input.EditAttr, std::string(1, UpCaseAscii(current)));
    uint16_t code = GetFieldKey(screen, input);
    // Keys outside printable ASCII become 0, which is neither a blank nor a letter, so they only
    // reach the F1 and exit checks.
    const char typed = code >= 0x20 && code <= 0x7E ? UpCaseAscii(static_cast<char>(code)) : 0;
    // A letter or a blank (no protocol): the values a Letter field of the records may hold.
    if (typed == ' ' || (typed >= 'A' && typed <= 'Z')) {
      current = typed;
    } else if (code == key::F1) {
      CallHelp(screen);
    } else if (uint16_t exit = ExitCodeOf(code)) {
      input.EditExit = exit;
      break;
    }
  }
  WriteAt(screen, column, row, input.DoneAttr, std::string(1, UpCaseAscii(current)));
  return current;
}

bool EditSex(Screen& screen, FieldInput& input, int column, int row, bool female) {
  // Both texts are six characters long, so each write covers the other.
  auto shown = [&female] { return female ? "Female" : " Male "; };
  PlaceCursor(screen, column, row);
  for (;;) {
    WriteAt(screen, column, row, kSexAttr, shown());
    uint16_t code = GetFieldKey(screen, input);
    if (code == ' ') {
      female = !female;
    } else if (code == 'F' || code == 'f') {
      female = true;
    } else if (code == 'M' || code == 'm') {
      female = false;
    } else if (code == key::F1) {
      CallHelp(screen);
    } else if (uint16_t exit = ExitCodeOf(code)) {
      input.EditExit = exit;
      break;
    }
  }
  WriteAt(screen, column, row, kSexAttr, shown());
  return female;
}

bool EditCheck(Screen& screen, FieldInput& input, int column, int row, bool value) {
  auto mark = [&value] { return std::string(1, static_cast<char>(value ? 254 : 250)); };
  SetCursorShape(screen, screen.NormalCursor);
  screen.TextAttr = input.EditAttr;
  PlaceCursor(screen, column, row);
  for (;;) {
    WriteAt(screen, column, row, input.EditAttr, mark());
    uint16_t code = GetFieldKey(screen, input);
    if (code == key::Left || code == key::Right || code == ' ') {
      value = !value;
    } else if (code == key::F1) {
      CallHelp(screen);
    } else if (code == key::PgUp || code == key::PgDn) {
      // Not exit keys in the check lists.
    } else if (uint16_t exit = ExitCodeOf(code)) {
      input.EditExit = exit;
      break;
    }
  }
  WriteAt(screen, column, row, input.DoneAttr, mark());
  return value;
}

uint8_t EditFlagSet(Screen& screen, FieldInput& input, int column, int row, uint8_t value) {
  // Positions 1 to 8 stand for bits 0 to 7; position 9 is after the last flag, where the setting
  // keys do nothing.
  constexpr int kAfterLast = 9;
  auto bit = [](int pos) { return static_cast<uint8_t>(1u << (pos - 1)); };
  SetCursorShape(screen, screen.NormalCursor);
  int pos = 1;
  for (;;) {
    PlaceCursor(screen, column, row);
    screen.TextAttr = input.EditAttr;
    WriteAt(screen, column, row, input.EditAttr, FlagsToText(value));
    PlaceCursor(screen, column + pos - 1, row);
    uint16_t code = GetFieldKey(screen, input);
    // Blank flips, X sets and - clears the flag under the cursor, then the cursor moves on: with
    // value 0 at position 1, X gives value 1 and position 2.
    if (code == ' ' || code == 'X' || code == 'x' || code == '-') {
      if (pos < kAfterLast) {
        if (code == ' ') {
          value ^= bit(pos);
        } else if (code == '-') {
          value &= static_cast<uint8_t>(~bit(pos));
        } else {
          value |= bit(pos);
        }
        ++pos;
      }
    } else if (code == key::Backspace) {
      // Backspace moves back one position and clears that flag, so X then Backspace at position 1
      // gives value 0 again at position 1.
      if (pos > 1) {
        --pos;
        value &= static_cast<uint8_t>(~bit(pos));
      }
    } else if (code == key::Home) {
      pos = 1;
    } else if (code == key::End) {
      pos = kAfterLast;
    } else if (code == key::Left) {
      if (pos > 1) --pos;
    } else if (code == key::Right) {
      if (pos < kAfterLast) ++pos;
    } else if (code == key::F1) {
      CallHelp(screen);
    } else if (uint16_t exit = ExitCodeOf(code)) {
      input.EditExit = exit;
      break;
    }
  }
  PlaceCursor(screen, column, row);
  WriteAt(screen, column, row, input.DoneAttr, FlagsToText(value));
  return value;
}

}  // namespace vuvi
