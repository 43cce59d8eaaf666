#pragma once
// The small dialogs: the YES/NO question and "Press Any Key to Continue".

#include <cstdint>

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

// The YES/NO box; returns kAnswerCancel, kAnswerYes or kAnswerNo.
uint8_t AskConfirm(Screen& screen, uint8_t kind);

// Writes " Press Any Key to Continue" at the cursor in attr and waits for a key (F1 = help).
void PressAnyKey(Screen& screen, uint8_t attr);

}  // namespace vuvi
