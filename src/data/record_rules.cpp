/*
 * Applies the cross-record rules of a user change: a rename reaches the linked extra record, and a
 * new ExtraIndex is accepted only if its link holds.
 */
#include "data/record_rules.h"

namespace vuvi {

void RenameUser(UserRecord& user, ExtraUserRecord* linkedExtra, std::string_view name) {
  user.SetName(name);
  // The extra takes user.Name() rather than name, so both records carry the same stored text.
  if (linkedExtra != nullptr) linkedExtra->SetName(user.Name());
}

std::string ExtraIndexChangeProblem(const UserRecord& before, const UserRecord& after, uint16_t n,
                                    bool linkHeld, uint32_t extraCount, const ExtraReader& read) {
  const int16_t index = after.ExtraIndex();
  // An unchanged index is never a problem, even if its link does not hold.
  if (index == before.ExtraIndex()) return "";
  if (index == UserRecord::kNoExtra) {
    if (linkHeld) return "-1 would cut the user off from its extra record, whose link holds";
    return "";
  }
  // The range check comes first, so read is called only for an index inside WUSERS.BBS.
  if (ClassifyExtraIndex(index, extraCount) != ExtraIndexKind::InRange) {
    return std::to_string(index) + " is not a record of WUSERS.BBS (" + std::to_string(extraCount) +
           " records)";
  }
  ExtraUserRecord extra;
  if (!read(static_cast<uint32_t>(index), extra)) {
    return "extra record " + std::to_string(index) + " cannot be read";
  }
  if (!LinkHolds(after, n, extra)) {
    return "extra record " + std::to_string(index) +
           " does not point back to this user with its name (UserIndex " +
           std::to_string(extra.UserIndex()) + ")";
  }
  return "";
}

}  // namespace vuvi
