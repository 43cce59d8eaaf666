#pragma once
// Code page 437: the glyph every screen byte shows, and the byte a typed character stands for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vuvi {

// The Unicode character shown for a byte: 00h is a blank, 01h-1Fh and 7Fh are the PC's
// graphic symbols (☺ … ▼, ⌂), 80h-FFh the standard code page 437 set.
char32_t Cp437ToUnicode(uint8_t byte);

// The same glyph as UTF-8 (1 to 3 bytes). Never a control character.
std::string_view Cp437GlyphUtf8(uint8_t byte);

// The byte whose glyph is this character; nothing for characters outside code page 437.
// A few look-alikes are accepted too (β for ß, Ω ohm sign for Ω, µ micro for µ).
std::optional<uint8_t> UnicodeToCp437(char32_t character);

// A code page 437 text as UTF-8, every byte as its glyph.
std::string Cp437ToUtf8(std::string_view text);

// Appends the UTF-8 encoding of a character (no checks beyond the range U+0000-U+10FFFF).
void AppendUtf8(std::string& out, char32_t character);

}  // namespace vuvi

namespace vuvi {

// UTF-8 text as code page 437 for the screen: a character outside code page 437, or a byte that
// is no valid UTF-8, shows as '?'.
std::string Utf8ToCp437Shown(std::string_view utf8);

}  // namespace vuvi
