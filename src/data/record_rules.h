#pragma once
// The rules a change to a user must keep beyond one field's own range (which the record schema
// holds): a rename reaches the extra record's copy of the name, and the link fields are only
// ever set to a link that holds. The editor and the command line both change users by them.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/extra_user_record.h"
#include "data/link_check.h"
#include "data/user_record.h"

namespace vuvi {

// Renames the user; the extra record repeats the owner's name, so linkedExtra (the extra
// record whose link to the user holds, or nullptr) takes the new name too. The name index
// follows when the user is saved.
void RenameUser(UserRecord& user, ExtraUserRecord* linkedExtra, std::string_view name);

// Why user n's ExtraIndex may not be changed from `before` to what `after` holds, or "" when
// it may: -1 only in place of a link that does not hold (as the load's repair does), another
// record only when that record's back link and name make a link that holds with `after`.
std::string ExtraIndexChangeProblem(const UserRecord& before, const UserRecord& after, uint16_t n,
                                    bool linkHeld, uint32_t extraCount, const ExtraReader& read);

}  // namespace vuvi
