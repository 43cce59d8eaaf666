#include "cli/text_codec.h"

#include <cstdint>
#include <cstdio>

#include "input/calendar.h"
#include "platform/cp437.h"

namespace vuvi::cli {
namespace {

// The next character of a UTF-8 text; nothing when the bytes are not well-formed UTF-8.
std::optional<char32_t> NextCharacter(std::string_view text, size_t& at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  int more = 0;
  char32_t c = 0;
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
  if (at + static_cast<size_t>(more) >= text.size()) return std::nullopt;
  for (int i = 1; i <= more; ++i) {
    const auto next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  at += static_cast<size_t>(more) + 1;
  return c;
}

bool Digits(std::string_view text, size_t at) {
  return text[at] >= '0' && text[at] <= '9' && text[at + 1] >= '0' && text[at + 1] <= '9';
}

int TwoDigitValue(std::string_view text, size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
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
  if (stored.size() != 8 || stored[2] != '-' || stored[5] != '-') return std::nullopt;
  if (!Digits(stored, 0) || !Digits(stored, 3) || !Digits(stored, 6)) return std::nullopt;
  const int month = TwoDigitValue(stored, 0), day = TwoDigitValue(stored, 3);
  const int year = 1900 + TwoDigitValue(stored, 6);
  if (!ValidDate(static_cast<int16_t>(day), static_cast<int16_t>(month),
                 static_cast<int16_t>(year))) {
    return std::nullopt;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return std::string(text);
}

bool DateAcceptable(std::string_view stored) {
  return stored.empty() || IsoDate(stored).has_value();
}

bool TimeAcceptable(std::string_view stored) {
  if (stored.empty()) return true;
  if (stored.size() != 5 || stored[2] != ':' || !Digits(stored, 0) || !Digits(stored, 3)) {
    return false;
  }
  return TwoDigitValue(stored, 0) < 24 && TwoDigitValue(stored, 3) < 60;
}

}  // namespace vuvi::cli
