#include "commands/color_editor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "data/extra_user_record.h"
#include "editor/record_loading.h"
#include "platform/text.h"
#include "platform/version.h"
#include "screen/help_contexts.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/output.h"
#include "screen/pages.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

constexpr uint8_t kTextAttr = 0x0F;
constexpr int kItems = 10;
constexpr int kLowestColor = 1;
constexpr int kHighestColor = 15;

using Colors = std::array<uint8_t, ExtraUserRecord::kColorCount>;

struct Position {
  int Column;
  int Row;
};

// Where the cursor stands for each item: on its number label in the popup's interior.
constexpr Position kLabelPositions[kItems] = {{1, 1}, {1, 3},  {1, 4},   {1, 5},   {1, 7},
                                              {1, 9}, {5, 11}, {18, 11}, {28, 11}, {44, 11}};

void Put(Screen& screen, uint8_t attr, std::string_view text) {
  screen.TextAttr = attr;
  WriteText(screen, text);
}

void PutLine(Screen& screen, uint8_t attr, std::string_view text) {
  screen.TextAttr = attr;
  WriteLine(screen, text);
}

// The sample message and file line, each part in the colour of its item (the colour byte is
// the whole attribute). Every text goes to the same place on every pass.
void DrawSample(Screen& screen, const Colors& colors) {
  SetCursorShape(screen, kHiddenCursor);
  GotoXY(screen, 1, 1);
  Put(screen, kTextAttr, "1. ");
  PutLine(screen, colors[0], "Message #1 \"Wrenlink\" (Public)");
  PutLine(screen, colors[0], "   Date : 24-Dec-90 00:00");
  Put(screen, kTextAttr, "2. ");
  PutLine(screen, colors[1], "From : Eino Esimerkki");
  Put(screen, kTextAttr, "3. ");
  PutLine(screen, colors[2], "To   : Ulla Malli");
  Put(screen, kTextAttr, "4. ");
  PutLine(screen, colors[3], "Subj : Wrenlink " VUVI_VERSION " ");
  WriteLine(screen);
  Put(screen, kTextAttr, "5. ");
  PutLine(screen, colors[4], "Wrenlink " VUVI_VERSION "  is now ready !");
  WriteLine(screen);
  Put(screen, kTextAttr, "6. ");
  PutLine(screen, colors[5], "<A>gain, <N>ext, <B>ack, <R>eply, <S>top ?");
  WriteLine(screen);
  PutLine(screen, kTextAttr, "    7.           8.        9.              0.");
  Put(screen, colors[6], "WREN_110.ZIP   ");
  Put(screen, colors[7], "314128  ");
  Put(screen, colors[8], "24-Dec-1990  ");
  PutLine(screen, colors[9], "The Newest versio of Wrenlink");
  WriteLine(screen);
  PutLine(screen, kTextAttr,
          "Press Left/Right Arrows to change colors or <0 - 9> to select field.");
  // The last interior row: a line end here would scroll the popup.
  Put(screen, kTextAttr,
      "<Q>uit and Save Changes, <D>efault Colors, <ESC> Quit and Abort Changes.");
}

// One step through the colours 1-15, wrapping at both ends; a stored value outside them
// (0, or a background colour) steps to the end the key points from.
uint8_t StepColor(uint8_t color, int step) {
  const int next = color + step;
  if (next < kLowestColor || next > kHighestColor) {
    return static_cast<uint8_t>(step < 0 ? kHighestColor : kLowestColor);
  }
  return static_cast<uint8_t>(next);
}

// The item whose sample line (or label) holds a cell of the popup's interior (window-relative),
// if any: the message lines by row, the file line's four parts by column.
std::optional<int> ItemAt(int column, int row) {
  constexpr int kRowItems[] = {0, 1, 1, 2, 3, 4, 0, 5, 0, 6};  // rows 1-9
  if (row >= 1 && row <= 9) {
    const int item = kRowItems[row];
    return item != 0 ? std::optional<int>(item) : std::nullopt;
  }
  if (row != 11 && row != 12) return std::nullopt;
  constexpr int kPartEnds[] = {15, 23, 36};  // last columns of items 7, 8 and 9
  for (int part = 0; part < 3; ++part)
    if (column <= kPartEnds[part]) return 7 + part;
  return kItems;
}

void RefuseWithoutExtra(Screen& screen) {
  OpenTextPopup(screen, 16, 3, 64, 6, " Error ! ", 0x70, 0x70, 0x70);
  WriteLine(screen, " You can't edit this user's colors");
  PressAnyKey(screen, 0x70);
  ClosePopup(screen);
}

}  // namespace

void EditColors(Session& session) {
  Screen& screen = session.screen;
  screen.HelpContext = help::kColours;
  if (!session.store.HasExtra()) {
    RefuseWithoutExtra(screen);
    return;
  }

  OpenTextPopup(screen, 3, 5, 78, 21, " Change Colors ", 0x7E, 0x0E, kTextAttr);
  int item = 1;
  bool save = false;
  for (;;) {
    Colors colors = session.store.Extra.Colors();
    DrawSample(screen, colors);
    SetCursorShape(screen, screen.NormalCursor);
    GotoXY(screen, kLabelPositions[item - 1].Column, kLabelPositions[item - 1].Row);

    // Read straight from the keyboard; the clock keeps running while it waits.
    const uint16_t code = IdleKeyWait(screen);
    uint8_t& color = colors[item - 1];
    if (code == key::Up) {
      if (item > 1) --item;
    } else if (code == key::Down) {
      if (item < kItems) ++item;
    } else if (code == key::Left) {
      color = StepColor(color, -1);
    } else if (code == key::Right) {
      color = StepColor(color, +1);
    } else if (code == key::F1) {
      screen.HelpContext = help::kColours;
      if (screen.HelpHook) screen.HelpHook();
    } else if (code >= '1' && code <= '9') {
      item = code - '0';
    } else if (code == '0') {
      item = kItems;
    } else if (code == key::Esc) {
      break;
    } else if (ClickedInWindow(screen, code)) {
      item = ItemAt(screen.Mouse.Column - screen.Window.X1 + 1,
                    screen.Mouse.Row - screen.Window.Y1 + 1)
                 .value_or(item);
    } else if (code < 0x100) {
      const char letter = UpCaseAscii(static_cast<char>(code));
      if (letter == 'D') colors = session.store.DefaultColors;
      if (letter == 'Q') {
        save = true;
        break;
      }
    }
    session.store.Extra.SetColors(colors);
  }

  if (save) WriteCurrentExtra(session);
  LoadCurrentRecord(session);
  ClosePopup(screen);
}

}  // namespace vuvi
