#include "help/show_help.h"

#include "screen/keys.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {

// No help file is installed with this editor, so every F1 tells the operator that help is not
// available, in the box help shows whenever its file cannot be used.
void ShowHelp(Session& session) {
  Screen& screen = session.screen;
  OpenPopup(screen, 15, 3, 65, 6, " Error ! ", 0x70, 0x70);
  screen.TextAttr = 0x70;
  ClearWindow(screen);
  WriteLine(screen, " Help file not found.   Help is not available !");
  WriteText(screen, " Press Any key to continue");
  GetKey(screen);
  ClosePopup(screen);
}

}  // namespace vuvi
