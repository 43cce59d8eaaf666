#include "screen/keys.h"

#include "screen/output.h"

namespace vuvi {

uint16_t GetKey(Screen& screen) {
  for (;;) {
    if (std::optional<uint16_t> key = screen.console.PollKey()) return *key;
    // Nothing waiting: keep the title-line clock current (not while the access password is
    // asked, when the page is not on the screen yet), show the screen, and sleep until a key
    // arrives or the minute turns.
    if (!screen.PasswordMode && screen.IdleHook) screen.IdleHook();
    ReleaseTimeSlice(screen);
    screen.Present();
    screen.console.WaitForEvent(screen.clock.MillisecondsToNextMinute());
  }
}

}  // namespace vuvi
