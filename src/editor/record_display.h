#pragma once
// Drawing the current user's values over the page template on screen.

#include <cstdint>
#include <string_view>

#include "editor/session.h"

namespace vuvi {

void ShowRecord(Session& session);

// Makes page 1 or 2 the one on screen: its template, then the current user's values.
void ShowScreenPage(Session& session, int page);

// Parts of the page drawn again on their own after a change: the Deleted label and its marker,
// the age beside the birthday, the days left beside the expiration date.
void ShowDeletedMark(Session& session);
void ShowAge(Session& session);
void ShowDaysLeft(Session& session);

// Whole years from a stored birthday MM-DD-YY to today; 255 = no age.
uint8_t AgeFromBirthDate(Clock& clock, std::string_view birthDate);

// The texts shown for age (3 wide, "???" when none) and days left (4 wide, "????" when none).
std::string AgeText(Clock& clock, std::string_view birthDate);
std::string DaysLeftText(Clock& clock, std::string_view expireDate);

// Attribute panel marker at column 78 of a row: set, clear, or "-" when the user has no extra
// record and the bit lives there.
void ShowMarker(Screen& screen, int row, bool set);

}  // namespace vuvi
