/*
 * Converts between the texts stored in records and the texts shown or typed on screen. ReadNumber
 * parses every number; through NumberOrZero it also reads the fixed two-character parts that Part
 * cuts out of dates and times, where an unreadable part counts as 0. Dates swap between stored
 * MM-DD-YY and shown DD.MM.YY, and times are rebuilt as two two-digit parts. The clock helpers
 * build the stored forms for the current moment.
 */
#include "input/value_format.h"

#include <limits>

namespace vuvi {

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Characters from (1-based) position start, as many as exist up to count.
std::string_view Part(std::string_view text, size_t start, size_t count) {
  // Past the end gives an empty view; a short text gives fewer than count characters.
  if (start > text.size()) return {};
  return text.substr(start - 1, count);
}

int32_t NumberOrZero(std::string_view text) {
  return ReadNumber(text).value_or(0);
}

}  // namespace

std::optional<int32_t> ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint32_t value = 0;
  if (i < text.size() && text[i] == '$') {
    ++i;
    // A lone $ is unreadable.
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      int digit = HexDigitValue(text[i]);
      // More than 0x0FFFFFFF already uses 28 bits, so another digit would overflow 32 bits; any
      // non-hex character also fails.
      if (digit < 0 || value > 0x0FFFFFFFu) return std::nullopt;
      value = (value << 4) | static_cast<uint32_t>(digit);
    }
  } else {
    // Empty, blank-only or sign-only text is unreadable, as is anything after the digits, trailing
    // blanks included.
    if (i == text.size()) return std::nullopt;
    constexpr uint32_t kMax = std::numeric_limits<int32_t>::max();
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c < '0' || c > '9') return std::nullopt;
      uint32_t digit = static_cast<uint32_t>(c - '0');
      // Checked before multiplying so the value never passes 2147483647; "2147483648" is
      // unreadable, and so is "-2147483648".
      if (value > (kMax - digit) / 10) return std::nullopt;
      value = value * 10 + digit;
    }
  }
  // Negated in unsigned arithmetic, so "-$1" gives -1 and "$80000000" gives the lowest int32.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

std::string IntToStr(int32_t n) {
  return std::to_string(n);
}

int16_t StrToIntDef(std::string_view text, int16_t fallback) {
  std::optional<int32_t> value = ReadNumber(text);
  if (!value) return fallback;
  // Keeps the low 16 bits as a signed value: "70000" gives 4464 and "40000" gives -25536.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(*value) & 0xFFFF));
}

std::string FlagsToText(uint8_t bits) {
  // Bit 0 is the first character, so 0x05 gives "X-X-----".
  std::string text(8, '-');
  for (int i = 0; i < 8; ++i) {
    if (bits & (1u << i)) text[i] = 'X';
  }
  return text;
}

std::string CapitalizeName(std::string_view text) {
  std::string result(text);
  for (size_t i = 0; i < result.size(); ++i) {
    // A character starts a word at the beginning or after a blank, hyphen or period;
    // "o'neil-SMITH" becomes "O'neil-Smith".
    bool wordStart = i == 0 || text[i - 1] == ' ' || text[i - 1] == '-' || text[i - 1] == '.';
    result[i] = wordStart ? UpCaseAscii(text[i]) : LoCase(text[i]);
  }
  return result;
}

std::string ShownDate(std::string_view stored) {
  // For "03-14-95" the parts read are month 3, day 14 and year 95, written back day first with
  // dots.
  auto month = static_cast<uint16_t>(NumberOrZero(Part(stored, 1, 2)));
  auto day = static_cast<uint16_t>(NumberOrZero(Part(stored, 4, 2)));
  auto year = static_cast<uint16_t>(NumberOrZero(Part(stored, 7, 2)));
  return TwoDigits(day) + "." + TwoDigits(month) + "." + TwoDigits(year);
}

// Moves the characters without checking them, so "14.03.95" gives "03-14-95".
std::string StoredDate(std::string_view shown) {
  std::string stored;
  stored += Part(shown, 4, 2);
  stored += '-';
  stored += Part(shown, 1, 2);
  stored += '-';
  stored += Part(shown, 7, 2);
  return stored;
}

std::string NormalizeTime(std::string_view time) {
  auto hours = static_cast<uint16_t>(NumberOrZero(Part(time, 1, 2)));
  auto minutes = static_cast<uint16_t>(NumberOrZero(Part(time, 4, 2)));
  return TwoDigits(hours) + ":" + TwoDigits(minutes);
}

std::string CurrentTimeText(Clock& clock) {
  const DateTime now = clock.Now();
  return TwoDigits(static_cast<uint16_t>(now.Hour)) + ":" +
         TwoDigits(static_cast<uint16_t>(now.Minute));
}

std::string CurrentDateText(Clock& clock) {
  const DateTime now = clock.Now();
  int year = now.Year - 1900;
  // Two-digit years: 1999 gives 99 and 2024 gives 124, then 24.
  if (year >= 100) year -= 100;
  return TwoDigits(static_cast<uint16_t>(now.Month)) + "-" +
         TwoDigits(static_cast<uint16_t>(now.Day)) + "-" + TwoDigits(static_cast<uint16_t>(year));
}

}  // namespace vuvi
