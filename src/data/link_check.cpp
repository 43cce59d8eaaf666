#include "data/link_check.h"

#include <algorithm>

namespace vuvi {

ExtraIndexKind ClassifyExtraIndex(int16_t extraIndex, uint32_t extraCount) {
  if (extraIndex == UserRecord::kNoExtra) return ExtraIndexKind::None;
  if (extraIndex < 0 || static_cast<uint32_t>(extraIndex) >= extraCount) {
    return ExtraIndexKind::OutOfRange;
  }
  return ExtraIndexKind::InRange;
}

bool LinkHolds(const UserRecord& user, uint16_t userNumber, const ExtraUserRecord& extra) {
  return extra.UserIndex() == static_cast<int16_t>(userNumber) &&
         extra.NameView() == user.NameView();
}

ExtraSearch FindExtraByName(std::string_view name, uint32_t extraCount, const ExtraReader& read,
                            ExtraUserRecord& buffer) {
  const uint32_t count = std::min(extraCount, kMaxLinkableExtras);
  for (uint32_t k = 0; k < count; ++k) {
    if (!read(k, buffer)) return {ExtraSearch::Outcome::ReadFailed, k};
    if (buffer.NameView() == name) return {ExtraSearch::Outcome::Found, k};
  }
  return {ExtraSearch::Outcome::NotFound, 0};
}

void Relink(UserRecord& user, uint16_t userNumber, ExtraUserRecord& extra, uint32_t k) {
  user.SetExtraIndex(static_cast<int16_t>(k));
  extra.SetUserIndex(static_cast<int16_t>(userNumber));
}

bool ColorsUnset(const ExtraUserRecord& extra) {
  const auto colors = extra.Colors();
  return std::all_of(colors.begin(), colors.end(), [](uint8_t c) { return c == 0; });
}

}  // namespace vuvi
