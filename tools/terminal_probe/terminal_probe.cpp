// terminal_probe: draws all 256 code page 437 glyphs, a few colours and a hostile text, then
// shows the code of every key it gets. Ctrl-Q ends it; Ctrl-Z suspends it where a job-control
// shell can take over (else it is shown as a key). Used by the end-to-end terminal tests.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "platform/terminal_console.h"

namespace {

using vuvi::Cell;
using vuvi::VideoMemory;

// Columns and rows are 1-based, as video.At takes them. Text past kScreenColumns is cut. Every
// byte, control bytes included, is stored as a cell character.
void Write(VideoMemory& video, int column, int row, uint8_t attr, std::string_view text) {
  for (unsigned char c : text) {
    if (column > vuvi::kScreenColumns) break;
    video.At(column++, row) = Cell{c, attr};
  }
}

// Uppercase and zero-padded to the given digits: Hex(0x5200, 4) gives 5200.
std::string Hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

// Rows 1 to 16 show a row digit, then that row's 16 glyphs at columns 4 to 19: the row labelled A
// shows byte A4 at column 8. Row 18 holds escape and bell bytes as cell characters.
VideoMemory Picture() {
  VideoMemory video;
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int row = 0; row < 16; ++row) {
    Write(video, 1, row + 1, 0x07, std::string{kDigits[row], 'x', '|'});
    for (int i = 0; i < 16; ++i) video.At(4 + i, row + 1) = Cell{uint8_t(row * 16 + i), 0x07};
    Write(video, 20, row + 1, 0x07, "|");
  }
  // 0x1E is yellow on blue, 0x8A is green with the blink bit set, and 0x70 is black on grey.
  Write(video, 1, 17, 0x1E, "yellow-on-blue");
  Write(video, 20, 17, 0x8A, "blinking-green");
  Write(video, 40, 17, 0x70, "reverse");
  Write(video, 1, 18, 0x07, "Name: \x1b[2J\x1b[31mNAME\x07");
  Write(video, 1, 24, 0x07, "Ctrl-Q quits, Ins shows the cursor");
  return video;
}

}  // namespace

int main(int argc, char** argv) {
  vuvi::TerminalOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--mono") options.Mono = true;
    if (std::string_view(argv[i]) == "--charset" && i + 1 < argc)
      options.CharacterSet = vuvi::ParseCharset(argv[++i]);
  }
  std::unique_ptr<vuvi::TerminalConsole> console;
  // A failed start returns 2, with the message on stderr, because no console is running.
  try {
    console = vuvi::TerminalConsole::Start(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "terminal_probe: %s\n", error.what());
    return 2;
  }
  try {
    VideoMemory video = Picture();
    vuvi::CursorState cursor{1, 24, vuvi::kHiddenCursor};
    Write(video, 1, 23, 0x07, "pid " + std::to_string(getpid()));
    int count = 0;
    uint16_t last = 0;
    // 0xFF forces the first pass to draw the shift line, unless the state really is 0xFF.
    uint8_t shown_shift = 0xFF;
    for (;;) {
      const uint8_t shift = console->ShiftState();
      if (shift != shown_shift) {
        Write(video, 1, 21, 0x07, "Shift: " + Hex(shift, 2));
        shown_shift = shift;
      }
      // The trailing blanks wipe digits left over from a longer earlier value.
      Write(video, 1, 22, 0x07,
            "Size: " + std::to_string(console->Columns()) + "x" + std::to_string(console->Rows()) +
                "   ");
      console->Present(video, cursor);
      std::optional<uint16_t> key = console->PollKey();
      if (!key) {
        // With no key waiting, this waits for the next console event, then loops to redraw.
        console->WaitForEvent(60000);
        continue;
      }
      if (*key == 0x11) break;                           // Ctrl-Q
      // If Suspend returns false, Ctrl-Z falls through and is shown like any other key.
      if (*key == 0x1A && console->Suspend()) continue;  // Ctrl-Z from a job-control shell
      // Ins toggles the cursor: a hidden cursor becomes 0x0607, any other shape becomes 0x2000.
      if (*key == 0x5200) cursor.Shape = cursor.Shape == vuvi::kHiddenCursor ? 0x0607 : 0x2000;
      last = *key;
      Write(video, 1, 20, 0x07, "Key #" + std::to_string(++count) + ": " + Hex(*key, 4) + "   ");
    }
    console->Finish({"terminal_probe: done", "last key " + Hex(last, 4)});
  } catch (const std::exception& error) {
    // Errors after the start go through Finish, not straight to stderr, because the console is
    // running.
    console->Finish({std::string("terminal_probe: ") + error.what()});
    return 1;
  }
  return 0;
}
