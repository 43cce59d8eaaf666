#include "help/help_topic.h"

#include <array>

namespace vuvi {

namespace {

// Edit mode: topic by field number 1 to 34.
constexpr std::array<uint16_t, 35> kEditFieldTopic = {
    0,                                       // (no field 0)
    9,  10, 12, 11, 26, 15, 14, 20, 21,      // Name .. Last time
    18, 19, 16, 74, 28, 29, 30, 31, 27, 24,  // First date .. Messages
    39, 38, 32, 33, 60, 40, 17, 37, 65, 34,  // Total time .. Screen length
    22, 23, 25, 75, 55};                     // Credit .. Sex

// Attributes editor items 1 to 11 are the same on both pages.
constexpr std::array<uint16_t, 12> kAttributeTopic = {0,  45, 48, 46, 47, 49,
                                                      50, 51, 52, 53, 54, 73};

}  // namespace

std::optional<uint16_t> HelpTopicFor(uint16_t context, uint8_t field, uint8_t page) {
  const bool page2 = page == 2;
  switch (context) {
    case kHelpEditMode:
      if (field >= 1 && field <= 34) return kEditFieldTopic[field];
      return kHelpEditMode;
    case kHelpFlagsEditor:
      if (field >= 1 && field <= 4) return static_cast<uint16_t>(40 + field);
      return std::nullopt;
    case kHelpAttributesEditor:
      if (field >= 1 && field <= 11) return kAttributeTopic[field];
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
