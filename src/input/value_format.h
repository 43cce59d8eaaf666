#pragma once
// Conversions between stored values and their screen texts. Texts are code page 437 bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/text.h"

namespace vuvi {

// Reads a text as a number: leading blanks, optional sign, decimal digits or $hex digits,
// nothing after the digits; decimal up to 2147483647, hex may fill 32 bits. nullopt = unreadable.
// This is the one number reader of the program.
std::optional<int32_t> ReadNumber(std::string_view text);

std::string IntToStr(int32_t n);
// The number cut to its low 16 bits, or fallback when unreadable.
int16_t StrToIntDef(std::string_view text, int16_t fallback);
std::string FlagsToText(uint8_t bits);
std::string CapitalizeName(std::string_view text);
// Stored MM-DD-YY to shown DD.MM.YY and back; HH:MM normalised.
std::string ShownDate(std::string_view stored);
std::string StoredDate(std::string_view shown);
std::string NormalizeTime(std::string_view time);

// The clock's time as HH:MM and date as MM-DD-YY (year 2000 gives 00), as new records store
// them.
std::string CurrentTimeText(Clock& clock);
std::string CurrentDateText(Clock& clock);

}  // namespace vuvi
