#include "screen/keys.h"

#include <algorithm>

#include "screen/mouse.h"
#include "screen/pages.h"

namespace vuvi {

void SleepUntilEvent(Screen& screen, std::optional<int64_t> wakeAtMs) {
  screen.Present();
  int timeout = screen.clock.MillisecondsToNextMinute();
  if (wakeAtMs) {
    const int64_t untilWake = std::max<int64_t>(1, *wakeAtMs - screen.clock.SteadyMs());
    timeout = static_cast<int>(std::min<int64_t>(timeout, untilWake));
  }
  screen.console.WaitForEvent(timeout);
}

uint16_t WaitForKey(Screen& screen, const std::function<void()>& idle) {
  for (;;) {
    if (std::optional<uint16_t> code = screen.console.PollKey()) {
      if (std::optional<uint16_t> key = TranslateMouse(screen, *code)) return *key;
      continue;
    }
    if (idle) idle();
    SleepUntilEvent(screen);
  }
}

uint16_t GetKey(Screen& screen) {
  // The clock is not kept while the access password is asked: the page is not on the screen
  // yet.
  return WaitForKey(screen, [&screen] {
    if (!screen.PasswordMode && screen.IdleHook) screen.IdleHook();
  });
}

uint16_t IdleKeyWait(Screen& screen) {
  return WaitForKey(screen, [&screen] { ShowClock(screen); });
}

}  // namespace vuvi
