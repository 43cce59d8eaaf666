#pragma once
// Key codes and the key wait of the whole program.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/key_codes.h"
#include "screen/dialogs.h"
#include "screen/screen.h"

namespace vuvi {

// Shows the screen and sleeps until a key, a shift-state change, a resize, the next clock
// minute or wakeAtMs (on the clock's steady scale), when given: the one way the editor waits.
void SleepUntilEvent(Screen& screen, std::optional<int64_t> wakeAtMs = std::nullopt);

// Returns the next key; while none is waiting, runs idle and then sleeps.
uint16_t WaitForKey(Screen& screen, const std::function<void()>& idle);

// Waits for one key, keeping the clock running (IdleHook) unless PasswordMode is set.
uint16_t GetKey(Screen& screen);

// Waits for one key, redrawing the title-line clock when the minute turns.
uint16_t IdleKeyWait(Screen& screen);

}  // namespace vuvi
