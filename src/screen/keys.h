#pragma once
// Key codes, the key wait of the whole program and the small dialogs.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/key_codes.h"
#include "screen/screen.h"

namespace vuvi {

// Confirmation kinds and answers.
constexpr uint8_t kConfirmSave = 1;
constexpr uint8_t kConfirmAddUser = 4;
constexpr uint8_t kConfirmTrashcan = 61;
constexpr uint8_t kConfirmVip = 64;
constexpr uint8_t kAnswerCancel = 0;
constexpr uint8_t kAnswerYes = 1;
constexpr uint8_t kAnswerNo = 2;

// Shows the screen and sleeps until a key, a shift-state change, a resize, the next clock
// minute or wakeAtMs (on the clock's steady scale), when given: the one way the editor waits.
void SleepUntilEvent(Screen& screen, std::optional<int64_t> wakeAtMs = std::nullopt);

// Returns the next key; while none is waiting, runs idle and then sleeps.
uint16_t WaitForKey(Screen& screen, const std::function<void()>& idle);

// Waits for one key, keeping the clock running (IdleHook) unless PasswordMode is set.
uint16_t GetKey(Screen& screen);

// Waits for one key, redrawing the title-line clock when the minute turns.
uint16_t IdleKeyWait(Screen& screen);

// The YES/NO box; returns kAnswerCancel, kAnswerYes or kAnswerNo.
uint8_t AskConfirm(Screen& screen, uint8_t kind);

// Writes " Press Any Key to Continue" at the cursor in attr and waits for a key (F1 = help).
void PressAnyKey(Screen& screen, uint8_t attr);

}  // namespace vuvi
