#pragma once
// Key codes, the key wait of the whole program and the small dialogs.

#include <cstdint>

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

// Waits for one key, keeping the clock running (IdleHook) unless PasswordMode is set.
uint16_t GetKey(Screen& screen);

// The YES/NO box; returns kAnswerCancel, kAnswerYes or kAnswerNo.
uint8_t AskConfirm(Screen& screen, uint8_t kind);

// Writes " Press Any Key to Continue" at the cursor in attr and waits for a key (F1 = help).
void PressAnyKey(Screen& screen, uint8_t attr);

}  // namespace vuvi
