#pragma once
// Help topics chosen by the screen on show (Screen::HelpContext). Inside the record editors the
// topic is chosen by the field or item being edited as well.

#include <cstdint>

namespace vuvi::help {

constexpr uint16_t kNone = 0;  // nothing set yet (the access password prompt)
constexpr uint16_t kBrowse = 1;
constexpr uint16_t kJumpTo = 2;
constexpr uint16_t kEditMode = 3;  // by field
constexpr uint16_t kSecurity = 4;
constexpr uint16_t kColours = 5;
constexpr uint16_t kSearch = 6;
constexpr uint16_t kAnswers = 8;
constexpr uint16_t kConfirmSave = 13;
constexpr uint16_t kConfirmAddUser = 59;
constexpr uint16_t kTrashcan = 61;
constexpr uint16_t kVip = 64;
constexpr uint16_t kFlags = 66;       // by flag set
constexpr uint16_t kAttributes = 67;  // by item and page
constexpr uint16_t kExtraRecord = 68;
constexpr uint16_t kResultList = 69;
constexpr uint16_t kSystemTotals = 72;  // by item
constexpr uint16_t kHistory = 82;

}  // namespace vuvi::help
