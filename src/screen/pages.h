#pragma once
// The two record page templates, the title line with counter and clock, the key bars.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/version.h"
#include "screen/screen.h"

namespace vuvi {

// The program title set into the bottom frame line (row 24, columns 8-73): name and version,
// then the maker's notice.
inline constexpr std::string_view kProgramTitle =
    " VUVIVUDA " VUVI_VERSION "  (c) 2026 the VUVIVUDA developers for Wrenlink BBS ";
static_assert(kProgramTitle.size() == 66);

// Decodes a crunched screen image into the virtual screen from row 1, column 1.
void UncrunchScreen(Screen& screen, std::span<const uint8_t> image);

// Draws page 1 or 2, the clock, the record count (recordCount = records of USERS.BBS now) at
// column 17 of row 1, and the program title on row 24.
void ShowPage(Screen& screen, int page, uint32_t recordCount);

// Redraws date and time on row 1 when the minute changed since the last call.
void ShowClock(Screen& screen);

// Writes key bar 1..5 (screen.KeyBars) on row 25 unless it is already there.
void ShowKeyBar(Screen& screen, uint8_t bar);

// The key a click on column (from 1) of key bar 1..5 stands for; none on a separator, a blank
// label or a bar with no keys.
std::optional<uint16_t> KeyBarKeyAt(const Screen& screen, uint8_t bar, int column);

// True when any of the BIOS shift-state bits in mask is held.
bool ShiftKeysDown(Screen& screen, uint8_t mask);

}  // namespace vuvi
