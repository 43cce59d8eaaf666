/*
 * Converts UTF-8 input into code page 437 and stored dates into ISO form. Utf8ToCp437 decodes one
 * character at a time with NextCharacter, maps it through UnicodeToCp437, and stops at the first
 * character that cannot be decoded or mapped, leaving a reason that names it. IsoDate re-formats
 * only a date that ParseStoredDate accepts.
 */
#include "cli/text_codec.h"

#include <cstdint>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/dates.h"

namespace vuvi::cli {
namespace {

// The next character of a UTF-8 text; nothing when the bytes are not well-formed UTF-8.
std::optional<char32_t> NextCharacter(std::string_view text, size_t& at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  int more = 0;
  char32_t c = 0;
  // The lead byte gives the number of continuation bytes: none, one, two or three.
  if (lead < 0x80) {
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    c = lead & 0x1F;
    more = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    c = lead & 0x0F;
    more = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    c = lead & 0x07;
    more = 3;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is refused.
  if (at + static_cast<size_t>(more) >= text.size()) return std::nullopt;
  for (int i = 1; i <= more; ++i) {
    const auto next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms (C0 80 decodes to 0, below 0x80 for two bytes), UTF-16 surrogates and
  // values beyond U+10FFFF.
  if (c < kSmallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  // at moves on only after a whole character is accepted.
  at += static_cast<size_t>(more) + 1;
  return c;
}

}  // namespace

std::optional<std::string> Utf8ToCp437(std::string_view utf8, std::string& why) {
  std::string out;
  size_t at = 0;
  while (at < utf8.size()) {
    const size_t start = at;
    const auto c = NextCharacter(utf8, at);
    if (!c) {
      why = "invalid UTF-8";
      return std::nullopt;
    }
    const auto byte = UnicodeToCp437(*c);
    if (!byte) {
      char code[16];
      // The code has at least four hex digits, and the character is quoted with its own UTF-8
      // bytes.
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*c));
      why = std::string("character ") + code + " '" + std::string(utf8.substr(start, at - start)) +
            "' is not in code page 437";
      return std::nullopt;
    }
    out += static_cast<char>(*byte);
  }
  return out;
}

std::optional<std::string> IsoDate(std::string_view stored) {
  const auto date = ParseStoredDate(stored);
  if (!date) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->Year, date->Month, date->Day);
  return std::string(text);
}

}  // namespace vuvi::cli
