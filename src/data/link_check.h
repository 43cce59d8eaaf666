#pragma once
// The link between a user record and its extra record, decided without a screen: whether it
// holds, which extra record a repair relinks to, and whether the colours still need defaults.
// The editor's record loading and the command line's check share these rules.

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

// The first extra record, in file order and below kMaxLinkableExtras, whose name equals name
// byte for byte; every record looked at is read into buffer, so on Found it holds that record.
ExtraSearch FindExtraByName(std::string_view name, uint32_t extraCount, const ExtraReader& read,
                            ExtraUserRecord& buffer);

// Points both records at each other: user's ExtraIndex := k, extra's UserIndex := userNumber.
void Relink(UserRecord& user, uint16_t userNumber, ExtraUserRecord& extra, uint32_t k);

// All ten colours are 0: the record has not been given colours yet.
bool ColorsUnset(const ExtraUserRecord& extra);

}  // namespace vuvi
