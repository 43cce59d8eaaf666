/*
 * Maps a help context, the field or item being edited and the page shown to the topic F1 opens;
 * the three item editors answer nothing for items they have no topic for.
 */
#include "help/help_topic.h"

#include <array>

#include "editor/record_fields.h"

namespace vuvi {

namespace {

// Attributes editor items 1 to 11 are the same on both pages.
constexpr std::array<uint16_t, 12> kAttributeTopic = {0,  45, 48, 46, 47, 49,
                                                      50, 51, 52, 53, 54, 73};

}  // namespace

std::optional<uint16_t> HelpTopicFor(uint16_t context, uint8_t field, uint8_t page) {
  const bool page2 = page == 2;
  switch (context) {
    case kHelpEditMode:
      // Each field of the pages names its own topic.
      if (field >= 1 && field <= kEditFieldCount) return EditField(field).HelpTopic;
      return kHelpEditMode;
    case kHelpFlagsEditor:
      // Flags editor items 1 to 4 give topics 41 to 44.
      if (field >= 1 && field <= 4) return static_cast<uint16_t>(40 + field);
      return std::nullopt;
    case kHelpAttributesEditor:
      if (field >= 1 && field <= 11) return kAttributeTopic[field];
      // Items 12 and 13 name different topics on page 2 than on page 1; item 14 has a topic only
      // on page 2.
      if (field == 12) return page2 ? 56 : 76;
      if (field == 13) return page2 ? 57 : 77;
      if (field == 14 && page2) return 58;
      return std::nullopt;
    case kHelpSystemTotals:
      if (field == 1) return 70;
      if (field == 2) return 71;
      return std::nullopt;
    default:
      return context;
  }
}

}  // namespace vuvi
