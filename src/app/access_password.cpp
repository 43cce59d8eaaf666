/*
 * Draws a framed prompt over the screen and reads a password line of up to 15 characters. It
 * compares the entry with the WCONFIG access password, ignoring case. On a match it restores the
 * covered screen and returns; otherwise it shows a failure line, waits three seconds, resets
 * attribute, window and cursor, then throws ProgramExit{0}.
 */
#include "app/access_password.h"

#include <string>

#include "input/line_editor.h"
#include "input/value_format.h"
#include "platform/errors.h"
#include "screen/output.h"
#include "screen/text_window.h"

namespace vuvi {

void CheckAccessPassword(Session& session) {
  Screen& screen = session.screen;
  // This copy lets a match put back exactly what the box covered.
  const VideoMemory saved = screen.Video;

  for (int row = 9; row <= 13; ++row) WriteAt(screen, 20, row, 0x07, std::string(41, ' '));
  // Frame: ╒ ═ ╕ │ ╘ ╛
  WriteAt(screen, 20, 9, 0x05, "\xD5" + std::string(39, '\xCD') + "\xB8");
  for (int row = 10; row <= 12; ++row) {
    WriteAt(screen, 20, row, 0x05, "\xB3");
    WriteAt(screen, 60, row, 0x05, "\xB3");
  }
  WriteAt(screen, 20, 13, 0x05, "\xD4" + std::string(39, '\xCD') + "\xBE");
  const std::string title = "Password protection";
  // Centres the title in the 41-column box: (41 - 19) / 2 = 11, so it starts at column 31.
  WriteAt(screen, 20 + (41 - static_cast<int>(title.size())) / 2, 9, 0x03, title);
  WriteAt(screen, 22, 11, 0x07, "Unlock password : ");

  ResetWindow(screen);
  const std::string entry = EditLine(screen, session.input, 40, 11, 15, 15, 0x01, "");
  if (UpperCase(entry) == UpperCase(session.bbs.WConfig.AccessPassword())) {
    screen.Video = saved;
    return;
  }

  WriteAt(screen, 1, 1, 0x0E, "Password check failed, exiting !");
  Delay(screen, 3000);
  screen.TextAttr = 0x07;
  ResetWindow(screen);
  ClearWindow(screen);
  SetCursorShape(screen, screen.NormalCursor);
  throw ProgramExit{0};
}

}  // namespace vuvi
