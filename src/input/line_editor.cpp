/*
 * Runs a one-line text editor over a field of fixed width. Each pass of EditLine's loop fits the
 * view to the cursor (AdjustView), draws it (Draw), then reads one key through GetFieldKey and
 * acts on it (HandleKey). This repeats until a key with an exit code stores that code in
 * input.EditExit. LineEdit holds all the state of one call; its positions are 1-based, and the
 * view scrolls sideways with an arrow in the first or last cell when text is hidden on that side.
 * Insert mode lives in the shared FieldInput, so Ins also changes it for later editors.
 */
#include "input/line_editor.h"

#include <algorithm>

#include "input/field_keys.h"
#include "screen/keys.h"
#include "screen/output.h"

namespace vuvi {

namespace {

// Upper bound for maxLen and for the text Ctrl-R can restore.
constexpr int kMaxTextLength = 255;
constexpr char kArrowLeft = 17;
constexpr char kArrowRight = 16;

// Used only by DeleteWord; the word movements look at blanks alone.
bool IsWordChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 129:  // u umlaut
    case 132:  // a umlaut
    case 134:  // a ring
    case 142:  // A umlaut
    case 143:  // A ring
    case 148:  // o umlaut
    case 153:  // O umlaut
    case 154:  // U umlaut
      return true;
    default:
      return false;
  }
}

// One EditLine call. Positions are 1-based like the cursor index: pos runs 1 .. len + 1.
struct LineEdit {
  Screen& screen;
  FieldInput& input;
  // Already clamped to 1..255 by EditLine.
  int maxLen;
  int width;
  uint8_t arrowAttr;

  std::string text{};
  std::string startText{};
  int pos = 1;
  // Absolute cells: left is the field's first column and right is one past its last (left +
  // width).
  int left = 1, row = 1, right = 1;
  // 1-based index of the first text character shown.
  int viewStart = 1;
  // Cells the text is drawn in: textLeft is left + 1 while a left arrow holds the first cell, and
  // textRight is right - 1 while a right arrow holds the last.
  int textLeft = 1, textRight = 1;
  // While set, typing a character first empties the text, so the first key replaces the initial
  // value.
  bool firstKey = true;

  int Len() const { return static_cast<int>(text.size()); }
  unsigned char At(int p) const { return static_cast<unsigned char>(text[p - 1]); }
  // A position after the end of the text counts as a blank for the word movements.
  bool BlankAt(int p) const { return p > Len() || At(p) == ' '; }
  void DeleteAt(int p) { text.erase(static_cast<size_t>(p - 1), 1); }

  // Brings the view in line with pos and the text length, before each key.
  void AdjustView() {
    // The number of cells the text currently has, which changes as the arrows come and go below.
    auto w = [this] { return textRight - textLeft; };
    // When the text left from viewStart no longer fills the cells (after deletions), scroll back
    // so its end meets the right edge.
    if (Len() - viewStart + 1 < w() && textRight == right && viewStart > 1)
      viewStart = std::max(1, Len() - w() + 1);
    // With the cursor past the end, no right arrow is needed.
    if (pos > Len()) textRight = right;
    // Cursor beyond the shown part: scroll so that it sits just after the last shown character,
    // e.g. w 10, viewStart 1, pos 12 gives viewStart 2.
    if (viewStart + w() < pos) viewStart = std::max(1, pos - w());
    if (pos < viewStart) viewStart = pos;
    // Only the first character would be hidden, so drop the arrow and show that character in the
    // first cell.
    if (viewStart == 2 && textLeft != left) {
      textLeft = left;
      viewStart = 1;
    }
    // Newly scrolled: the arrow takes the first cell, so one more character goes out of view.
    if (viewStart > 1 && textLeft == left) {
      ++viewStart;
      textLeft = left + 1;
    } else if (viewStart == 1) {
      textLeft = left;
    }
    // Right arrow when text runs past the last cell. For example, with left 5, width 10 and
    // viewStart 1: length 12 > 1 + 9 gives 9 text cells and an arrow at 14, while length 10 fits
    // without one.
    textRight = Len() > viewStart + (right - 1 - textLeft) ? right - 1 : right;
  }

  void Draw() {
    if (textLeft != left) WriteAt(screen, left, row, arrowAttr, std::string(1, kArrowLeft));
    if (screen.PasswordMode) {
      // Password mode shows one star per character from textLeft, without the view's scrolling.
      WriteAt(screen, textLeft, row, input.EditAttr, PadTo(std::string(text.size(), '*'), width));
    } else {
      int cells = textRight - textLeft;
      std::string_view shown;
      // viewStart can lie past the end after deletions; the cells are then all blank.
      if (viewStart <= Len()) shown = std::string_view(text).substr(viewStart - 1);
      WriteAt(screen, textLeft, row, input.EditAttr, PadTo(shown, cells));
    }
    if (textRight != right) WriteAt(screen, textRight, row, arrowAttr, std::string(1, kArrowRight));
    // The cursor may land on the cell just right of the field; PlaceCursor keeps it on the screen.
    PlaceCursor(screen, textLeft + pos - viewStart, row);
    ShowEditCursor(screen, input);
  }

  void Type(char c) {
    if (firstKey) {
      text.clear();
      pos = 1;
    }
    // A full text takes no more characters in insert mode.
    if (Len() >= maxLen && input.InsertMode) return;
    // In overwrite mode this stops only an append past maxLen; replacing inside a full text still
    // works.
    if (pos > maxLen) return;
    if (input.InsertMode || pos > Len()) {
      text.insert(text.begin() + (pos - 1), c);
    } else {
      text[pos - 1] = c;
    }
    ++pos;
  }

  // Steps off the current word, skips blanks, then goes to the start of the word. In "ab cd", from
  // pos 4 ('c') it skips the blank back to 'b' and stops at pos 1.
  void WordLeft() {
    if (pos > 1 && !BlankAt(pos)) --pos;
    while (pos > 1 && BlankAt(pos)) --pos;
    while (pos > 1 && !BlankAt(pos - 1)) --pos;
  }

  // Skips the rest of the word and the blanks after it, stopping at the next word or just past the
  // end.
  void WordRight() {
    while (pos <= Len() && At(pos) != ' ') ++pos;
    while (pos <= Len() && At(pos) == ' ') ++pos;
  }

  // Deletes the run of word characters under the cursor, or a single other character, and then the
  // blanks after it; pos stays put.
  void DeleteWord() {
    if (pos > Len()) return;
    if (IsWordChar(At(pos))) {
      while (pos <= Len() && IsWordChar(At(pos))) DeleteAt(pos);
    } else {
      DeleteAt(pos);
    }
    while (pos <= Len() && At(pos) == ' ') DeleteAt(pos);
  }

  // Acts on one key; returns true when the key ends the editor.
  bool HandleKey(uint16_t code) {
    // Every byte from blank upward is typed, code-page letters included.
    if (code >= 0x20 && code <= 0xFF) {
      Type(static_cast<char>(code));
      return false;
    }
    // Pasted text is typed (the decoder has dropped its line ends and controls).
    if (key::IsPasted(code)) {
      Type(static_cast<char>(code & 0xFF));
      return false;
    }
    switch (code) {
      case key::CtrlP:
        // Ctrl-P types the next key's low byte literally, even a control code; GetKey is used
        // directly, and a click is dropped.
        if (const uint16_t next = GetKey(screen); next != key::Mouse)
          Type(static_cast<char>(next & 0xFF));
        break;
      case key::F1:
        CallHelp(screen);
        break;
      case key::Home:
        pos = 1;
        break;
      case key::End:
        pos = Len() + 1;
        break;
      case key::Backspace:
        if (pos > 1) {
          DeleteAt(pos - 1);
          --pos;
        }
        break;
      case key::Del:
        if (pos <= Len()) DeleteAt(pos);
        break;
      case key::Left:
        if (pos > 1) --pos;
        break;
      case key::Right:
        if (pos <= Len()) ++pos;
        break;
      case key::Ins:
        // Kept in the shared FieldInput after this editor returns.
        input.InsertMode = !input.InsertMode;
        break;
      case key::CtrlY:
        text.clear();
        pos = 1;
        break;
      case key::CtrlR:
        // Brings back the whole text the editor started with.
        text = startText;
        pos = 1;
        break;
      case key::CtrlLeft:
        WordLeft();
        break;
      case key::CtrlRight:
        WordRight();
        break;
      case key::CtrlT:
        DeleteWord();
        break;
      default:
        // Keys with no exit code and no case above are ignored.
        if (uint16_t exit = ExitCodeOf(code)) {
          input.EditExit = exit;
          return true;
        }
        break;
    }
    return false;
  }
};

}  // namespace

std::string PadTo(std::string_view text, int width, char fill) {
  if (width <= 0) return {};
  // Cut to width, then filled up to it, so the result is always exactly width characters.
  std::string result(text.substr(0, std::min(text.size(), static_cast<size_t>(width))));
  result.resize(static_cast<size_t>(width), fill);
  return result;
}

// For callers that do not need to know whether the text changed.
std::string EditLine(Screen& screen, FieldInput& input, int column, int row, int maxLen, int width,
                     uint8_t arrowAttr, std::string_view initial) {
  bool edited = false;
  return EditLine(screen, input, column, row, maxLen, width, arrowAttr, initial, edited);
}

std::string EditLine(Screen& screen, FieldInput& input, int column, int row, int maxLen, int width,
                     uint8_t arrowAttr, std::string_view initial, bool& edited) {
  // maxLen is clamped to 1..255 and width is at least 1.
  LineEdit edit{screen, input, std::clamp(maxLen, 1, kMaxTextLength), std::max(width, 1),
                arrowAttr};
  // Window-relative column and row become absolute cells.
  edit.left = column + screen.Window.X1 - 1;
  edit.row = row + screen.Window.Y1 - 1;
  edit.right = edit.left + edit.width;
  screen.TextAttr = input.EditAttr;

  // A counted string holds at most 255 characters; Ctrl-R brings back all of them.
  edit.startText = std::string(initial.substr(0, kMaxTextLength));
  // The working text starts cut to maxLen; the cursor starts at its end.
  edit.text = edit.startText.substr(0, static_cast<size_t>(edit.maxLen));
  edit.pos = edit.Len() + 1;
  edit.viewStart = 1;
  edit.textLeft = edit.left;
  edit.textRight = edit.right;
  // In overwrite mode the first key edits the initial text instead of replacing it.
  edit.firstKey = input.InsertMode;

  edited = false;
  for (;;) {
    edit.AdjustView();
    edit.Draw();
    // Compared per key, so a key whose result equals the previous text (such as Ctrl-R on
    // unchanged text) does not count as an edit.
    const std::string before = edit.text;
    bool done = edit.HandleKey(GetFieldKey(screen, input));
    if (edit.text != before) edited = true;
    edit.firstKey = false;
    if (done) break;
  }

  // In password mode the stars stay on screen.
  if (!screen.PasswordMode) {
    WriteAt(screen, edit.left, edit.row, input.DoneAttr, PadTo(edit.text, edit.width));
  }
  // The insert cursor shape is not left behind after the editor.
  SetCursorShape(screen, screen.NormalCursor);
  return edit.text;
}

}  // namespace vuvi
