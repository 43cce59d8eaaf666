#pragma once
// Conversions between stored values and their screen texts. Texts are code page 437 bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vuvi {

// Reads a text as a number: leading blanks, optional sign, decimal digits or $hex digits,
// nothing after the digits; decimal up to 2147483647, hex may fill 32 bits. nullopt = unreadable.
// This is the one number reader of the program.
std::optional<int32_t> ReadNumber(std::string_view text);

std::string IntToStr(int32_t n);
// The number cut to its low 16 bits, or fallback when unreadable.
int16_t StrToIntDef(std::string_view text, int16_t fallback);
std::string TwoDigits(uint16_t n);
std::string FlagsToText(uint8_t bits);
char LoCase(char c);
char UpCaseAscii(char c);
namespace detail {
constexpr std::array<uint8_t, 256> MakeUpperCaseTable() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<uint8_t>(c - 32);
  table[0x84] = 0x8E;  // a-umlaut
  table[0x94] = 0x99;  // o-umlaut
  table[0x86] = 0x8F;  // a-ring
  table[0x81] = 0x9A;  // u-umlaut
  return table;
}
inline constexpr std::array<uint8_t, 256> kUpperCaseTable = MakeUpperCaseTable();
}  // namespace detail

// The case folding of every case-insensitive comparison, for one character.
constexpr char UpperCaseChar(char c) {
  return static_cast<char>(detail::kUpperCaseTable[static_cast<uint8_t>(c)]);
}
// a-z and the code page 437 letters a-umlaut, o-umlaut, a-ring, u-umlaut upper-cased.
std::string UpperCase(std::string_view text);
std::string CapitalizeName(std::string_view text);
// Stored MM-DD-YY to shown DD.MM.YY and back; HH:MM normalised.
std::string ShownDate(std::string_view stored);
std::string StoredDate(std::string_view shown);
std::string NormalizeTime(std::string_view time);

}  // namespace vuvi
