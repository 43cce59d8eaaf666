#pragma once
// Small text helpers shared by every layer: the case folding of code page 437 texts and the
// two-digit numbers of dates and times.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vuvi {

// The Nordic letters code page 437 has in both cases, lower case first: a-umlaut, o-umlaut,
// a-ring, u-umlaut.
struct LetterPair {
  uint8_t Lower;
  uint8_t Upper;
};
inline constexpr std::array<LetterPair, 4> kNordicLetters = {
    {{0x84, 0x8E}, {0x94, 0x99}, {0x86, 0x8F}, {0x81, 0x9A}}};

namespace detail {
constexpr std::array<uint8_t, 256> MakeUpperCaseTable() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<uint8_t>(c - 32);
  for (const LetterPair& pair : kNordicLetters) table[pair.Lower] = pair.Upper;
  return table;
}
inline constexpr std::array<uint8_t, 256> kUpperCaseTable = MakeUpperCaseTable();
}  // namespace detail

// The case folding of every case-insensitive comparison of names: a-z and the Nordic letters.
constexpr char UpperCaseChar(char c) {
  return static_cast<char>(detail::kUpperCaseTable[static_cast<uint8_t>(c)]);
}
std::string UpperCase(std::string_view text);

// ASCII letters only.
constexpr char UpCaseAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
constexpr char LoCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// The number in decimal with a leading zero below 10 ("07", "12", "123").
std::string TwoDigits(uint16_t n);

}  // namespace vuvi
