#include "screen/dialogs.h"

#include <string_view>

#include "screen/help_contexts.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/output.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {

namespace {

struct ConfirmText {
  std::string_view Title;
  std::string_view Message;
  uint16_t HelpContext;
};

// Title, message and help topic of a confirmation kind; a kind no caller uses gets an empty
// box and keeps the help context it found.
ConfirmText ConfirmTextOf(uint8_t kind, uint16_t currentHelpContext) {
  switch (kind) {
    case kConfirmSave:
      return {" Save changes ? ", "    Do you want to save changes ?", help::kConfirmSave};
    case kConfirmAddUser:
      return {" Add user ? ", "      Add one user to userfiles ? ", help::kConfirmAddUser};
    case kConfirmTrashcan:
      return {" Confirm ", "      Add this user to trashcan ? ", help::kTrashcan};
    case kConfirmVip:
      return {" Confirm ", "      Add this user to VIP.CTL ? ", help::kVip};
    default:
      return {"", "", currentHelpContext};
  }
}

constexpr uint8_t kBoxAttr = 0x70;
constexpr uint8_t kChosenAttr = 0x0E;

void WritePart(Screen& screen, uint8_t attr, std::string_view text) {
  screen.TextAttr = attr;
  WriteText(screen, text);
}

// The button line on the box's third interior line: the chosen answer on a yellow bar.
void DrawButtons(Screen& screen, uint8_t choice) {
  GotoXY(screen, 4, 3);
  if (choice == kAnswerYes) {
    WritePart(screen, kBoxAttr, "      ");
    WritePart(screen, kChosenAttr, "  YES  ");
    WritePart(screen, kBoxAttr, "     NO  ");
  } else {
    WritePart(screen, kBoxAttr, "        YES     ");
    WritePart(screen, kChosenAttr, "  NO  ");
  }
  screen.TextAttr = kBoxAttr;
}

// A click on a button of the box is its answer key; elsewhere it is no key.
uint16_t ButtonClicked(const Screen& screen, uint16_t code) {
  const int left = screen.Window.X1 - 1, row = screen.Window.Y1 + 2;
  // Both button lines keep YES within columns 10-16 and NO within 20-25 of the box.
  if (ClickedIn(screen, code, left + 10, row, left + 16, row)) return 'Y';
  if (ClickedIn(screen, code, left + 20, row, left + 25, row)) return 'N';
  return 0;
}

}  // namespace

uint8_t AskConfirm(Screen& screen, uint8_t kind) {
  SetCursorShape(screen, kHiddenCursor);
  const uint16_t savedHelpContext = screen.HelpContext;
  const ConfirmText text = ConfirmTextOf(kind, savedHelpContext);
  screen.HelpContext = text.HelpContext;

  OpenTextPopup(screen, 20, 10, 59, 14, text.Title, kBoxAttr, kBoxAttr, kBoxAttr);
  WriteText(screen, text.Message);

  uint8_t choice = kAnswerYes;
  uint8_t ending = 0;
  while (ending == 0) {
    DrawButtons(screen, choice);
    uint16_t key = GetKey(screen);
    if (key == key::Mouse) key = ButtonClicked(screen, key);
    if (key == key::F1) {
      if (screen.HelpHook) screen.HelpHook();
    } else if (key == key::Left) {
      choice = choice == kAnswerYes ? kAnswerNo : kAnswerYes;
    } else if (key == key::Right) {
      choice = choice == kAnswerNo ? kAnswerYes : kAnswerNo;
    }
    // Only a character key answers: pasted text carries its character in the low byte too.
    switch (key < 0x100 ? key : 0) {
      case key::Enter:
      case key::Esc:
      case 'Y':
      case 'y':
      case 'N':
      case 'n':
        ending = static_cast<uint8_t>(key);
        break;
      default:
        break;
    }
  }
  ClosePopup(screen);

  uint8_t answer = choice;
  if (ending == key::Esc) {
    answer = kAnswerCancel;
  } else if (ending == 'Y' || ending == 'y') {
    answer = kAnswerYes;
  } else if (ending == 'N' || ending == 'n') {
    answer = kAnswerNo;
  }
  screen.HelpContext = savedHelpContext;
  SetCursorShape(screen, screen.NormalCursor);
  return answer;
}

void PressAnyKey(Screen& screen, uint8_t attr) {
  screen.TextAttr = attr;
  WriteText(screen, " Press Any Key to Continue");
  // A click counts as the key where it lands on the popup asking for it.
  for (;;) {
    const uint16_t key = GetKey(screen);
    if (key == key::F1) {
      if (screen.HelpContext != 0 && screen.HelpHook) screen.HelpHook();
    } else if (key != key::Mouse || ClickedInWindow(screen, key)) {
      break;
    }
  }
  WriteLine(screen);
}

}  // namespace vuvi
