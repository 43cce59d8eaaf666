/*
 * Decides and carries out the repair of a user's link to its extra record. PlanLink classifies the
 * user's ExtraIndex and reads the named extra record. When the link does not hold, it searches by
 * name with FindExtraByName, which skips records another user validly owns. ApplyLinkPlan then
 * writes the plan's changes into both records. All reading goes through caller-supplied readers.
 */
#include "data/link_check.h"

#include <algorithm>

namespace vuvi {

ExtraIndexKind ClassifyExtraIndex(int16_t extraIndex, uint32_t extraCount) {
  if (extraIndex == UserRecord::kNoExtra) return ExtraIndexKind::None;
  // With 10 extra records, index 9 is in range while 10 and -2 are not.
  if (extraIndex < 0 || static_cast<uint32_t>(extraIndex) >= extraCount) {
    return ExtraIndexKind::OutOfRange;
  }
  return ExtraIndexKind::InRange;
}

bool LinkHolds(const UserRecord& user, uint16_t userNumber, const ExtraUserRecord& extra) {
  return extra.UserIndex() == static_cast<int16_t>(userNumber) &&
         extra.NameView() == user.NameView();
}

namespace {

// Extra record k (held in extra) belongs to another user, whose link to it holds.
bool OwnedByAnother(const ExtraUserRecord& extra, uint32_t k, uint16_t forUser,
                    const UserReader& readUser) {
  if (!readUser) return false;
  const int16_t owner = extra.UserIndex();
  // The user's own number, -1 and other negative owners count as no other owner.
  if (owner < 0 || owner == static_cast<int16_t>(forUser)) return false;
  UserRecord user;
  // An owner that cannot be read does not hold the record back from the search.
  if (!readUser(static_cast<uint32_t>(owner), user)) return false;
  return user.ExtraIndex() == static_cast<int16_t>(k) &&
         LinkHolds(user, static_cast<uint16_t>(owner), extra);
}

}  // namespace

ExtraSearch FindExtraByName(std::string_view name, uint16_t forUser, uint32_t extraCount,
                            const ExtraReader& read, const UserReader& readUser,
                            ExtraUserRecord& buffer) {
  // The cap keeps every index found below 0x8000, so Relink can store it in the 16-bit ExtraIndex.
  const uint32_t count = std::min(extraCount, kMaxLinkableExtras);
  for (uint32_t k = 0; k < count; ++k) {
    // The first unreadable record ends the whole search.
    if (!read(k, buffer)) return {ExtraSearch::Outcome::ReadFailed, k};
    if (buffer.NameView() == name && !OwnedByAnother(buffer, k, forUser, readUser)) {
      return {ExtraSearch::Outcome::Found, k};
    }
  }
  return {ExtraSearch::Outcome::NotFound, 0};
}

LinkPlan PlanLink(const UserRecord& user, uint16_t n, uint32_t extraCount, const ExtraReader& read,
                  const UserReader& readUser, ExtraUserRecord& extra,
                  const std::function<void()>& beforeSearch) {
  LinkPlan plan;
  const int16_t index = user.ExtraIndex();
  plan.Kind = ClassifyExtraIndex(index, extraCount);
  if (plan.Kind == ExtraIndexKind::None) return plan;
  if (plan.Kind == ExtraIndexKind::OutOfRange) {
    plan.Step = LinkPlan::Action::Remove;
    return plan;
  }
  const auto k = static_cast<uint32_t>(index);
  if (!read(k, extra)) {
    plan.Step = LinkPlan::Action::ReadFailed;
    plan.FailedRecord = k;
    return plan;
  }
  // A record whose link holds is kept as read. Otherwise the search overwrites extra, and on Found
  // it holds the new record.
  if (LinkHolds(user, n, extra)) {
    plan.Extra = k;
  } else {
    plan.Broken = true;
    if (beforeSearch) beforeSearch();
    const ExtraSearch search =
        FindExtraByName(user.NameView(), n, extraCount, read, readUser, extra);
    switch (search.Result) {
      case ExtraSearch::Outcome::ReadFailed:
        plan.Step = LinkPlan::Action::ReadFailed;
        plan.FailedRecord = search.Index;
        return plan;
      case ExtraSearch::Outcome::NotFound:
        plan.Step = LinkPlan::Action::Remove;
        return plan;
      case ExtraSearch::Outcome::Found:
        plan.Step = LinkPlan::Action::Relink;
        plan.Extra = search.Index;
        break;
    }
  }
  plan.Linked = true;
  // This is checked on the record left in extra, which is the one linked afterwards.
  plan.SetColors = ColorsUnset(extra);
  return plan;
}

void ApplyLinkPlan(const LinkPlan& plan, UserRecord& user, uint16_t n, ExtraUserRecord& extra,
                   const std::array<uint8_t, ExtraUserRecord::kColorCount>& defaultColors) {
  // Keep and ReadFailed change no index; colours are set only for a record that ends up linked.
  if (plan.Step == LinkPlan::Action::Remove) user.SetExtraIndex(UserRecord::kNoExtra);
  if (plan.Step == LinkPlan::Action::Relink) Relink(user, n, extra, plan.Extra);
  if (plan.Linked && plan.SetColors) extra.SetColors(defaultColors);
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
