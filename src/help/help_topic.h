#pragma once
// Which help topic F1 shows: chosen by the help context of the screen and, in the record
// editors, by the field or item being edited.

#include <cstdint>
#include <optional>

namespace vuvi {

// Help contexts that choose their topic by field or item.
constexpr uint16_t kHelpEditMode = 3;
constexpr uint16_t kHelpFlagsEditor = 66;
constexpr uint16_t kHelpAttributesEditor = 67;
constexpr uint16_t kHelpSystemTotals = 72;

// The topic for a help context, the current field or item and the page on screen (1 or 2);
// nothing where the editor has no help for that item. Every other context is its own topic
// (0, before any screen set one, is a topic no file has).
std::optional<uint16_t> HelpTopicFor(uint16_t context, uint8_t field, uint8_t page);

}  // namespace vuvi
