#pragma once
// The link between a user record and its extra record, decided without a screen: whether it
// holds, which extra record a repair relinks to, and whether the colours still need defaults.
// The editor's record loading and the command line's check share these rules.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "data/extra_user_record.h"
#include "data/user_record.h"

namespace vuvi {

// ExtraIndex is a signed 16-bit number: a record past 32767 cannot be linked, and taking one
// would store a negative index that reads as a link to nowhere.
constexpr uint32_t kMaxLinkableExtras = 0x8000;

enum class ExtraIndexKind {
  None,        // -1: the user has no extra record
  OutOfRange,  // another negative number, or not below the number of extra records
  InRange,     // names a record of WUSERS.BBS; whether the link holds needs that record
};

ExtraIndexKind ClassifyExtraIndex(int16_t extraIndex, uint32_t extraCount);

// The extra record names user userNumber as its owner and repeats its name byte for byte.
bool LinkHolds(const UserRecord& user, uint16_t userNumber, const ExtraUserRecord& extra);

// Reads extra record k whole into out; false when it cannot.
using ExtraReader = std::function<bool(uint32_t k, ExtraUserRecord& out)>;

struct ExtraSearch {
  enum class Outcome { Found, NotFound, ReadFailed };
  Outcome Result = Outcome::NotFound;
  uint32_t Index = 0;  // the record found, or the one that could not be read
};

// Reads user n whole into out; false when it cannot.
using UserReader = std::function<bool(uint32_t n, UserRecord& out)>;

// The first extra record, in file order and below kMaxLinkableExtras, whose name equals name
// byte for byte and that no other user validly owns (its UserIndex names another user whose
// ExtraIndex points back and whose name it repeats); readUser may be empty, then ownership is
// not looked at. Every record looked at is read into buffer, so on Found it holds that record.
ExtraSearch FindExtraByName(std::string_view name, uint16_t forUser, uint32_t extraCount,
                            const ExtraReader& read, const UserReader& readUser,
                            ExtraUserRecord& buffer);

// What loading a user does to its link, in this order: a link that holds is kept; an
// ExtraIndex that names no record is removed; a link that does not hold is moved to the first
// unowned extra record with the user's name, or removed when there is none. A linked extra
// record whose colours are unset gets the default colours.
struct LinkPlan {
  enum class Action { Keep, Relink, Remove, ReadFailed };
  Action Step = Action::Keep;
  ExtraIndexKind Kind = ExtraIndexKind::None;  // the ExtraIndex as found
  bool Broken = false;                         // it named a record whose link did not hold
  uint32_t Extra = 0;                          // Keep/Relink: the extra record linked afterwards
  bool Linked = false;                         // the user has an extra record afterwards
  bool SetColors = false;                      // that record's colours are unset
  uint32_t FailedRecord = 0;  // ReadFailed: the extra record that could not be read
};

// Plans the load of user n; extra receives the record linked afterwards (when Linked).
// beforeSearch runs once when a broken link is about to be looked for.
LinkPlan PlanLink(const UserRecord& user, uint16_t n, uint32_t extraCount, const ExtraReader& read,
                  const UserReader& readUser, ExtraUserRecord& extra,
                  const std::function<void()>& beforeSearch = {});

// Carries out the plan on the records: ExtraIndex, UserIndex and the colours.
void ApplyLinkPlan(const LinkPlan& plan, UserRecord& user, uint16_t n, ExtraUserRecord& extra,
                   const std::array<uint8_t, ExtraUserRecord::kColorCount>& defaultColors);

// Points both records at each other: user's ExtraIndex := k, extra's UserIndex := userNumber.
void Relink(UserRecord& user, uint16_t userNumber, ExtraUserRecord& extra, uint32_t k);

// All ten colours are 0: the record has not been given colours yet.
bool ColorsUnset(const ExtraUserRecord& extra);

}  // namespace vuvi
