/*
 * Turns one field of a raw record, located and typed by a FieldSpan, into a JSON value, and turns
 * that value into its display text. It also holds the hex encoding used for raw bytes. Texts are
 * converted from code page 437 to UTF-8. Bit fields become lists of the names of their set bits,
 * flag sets become X/- strings keyed A to D, and spare bytes become lower-case hex. FieldValueText
 * then flattens any of these values into one line.
 */
#include "data/field_values.h"

#include <array>
#include <cstring>

#include "data/record_bytes.h"
#include "platform/cp437.h"

namespace vuvi {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char kFlagSets[4] = {'A', 'B', 'C', 'D'};

// Accepts both letter cases; returns -1 for anything else, which ParseHex treats as failure.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bit 0 comes first: 0x05 gives "X-X-----".
std::string FlagText(uint8_t bits) {
  std::string text;
  for (int k = 0; k < 8; ++k) text += (bits & (1 << k)) ? 'X' : '-';
  return text;
}

// Bit k maps to names[k]; set bits beyond the list of names are not reported.
Json BitNames(uint32_t bits, std::span<const char* const> names) {
  Json list = Json::array();
  for (size_t k = 0; k < names.size(); ++k) {
    if (bits & (1u << k)) list.push_back(names[k]);
  }
  return list;
}

}  // namespace

std::string HexText(std::span<const uint8_t> bytes) {
  std::string text;
  AppendHex(text, bytes);
  return text;
}

namespace {

// The two hex digits of each byte value, so that a byte costs one two-byte copy.
constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char kDigits[] = "0123456789abcdef";
  std::array<char, 512> pairs{};
  // Byte 0xAB puts 'a' and 'b' at positions 342 and 343.
  for (size_t b = 0; b < 256; ++b) {
    pairs[2 * b] = kDigits[b >> 4];
    pairs[2 * b + 1] = kDigits[b & 15];
  }
  return pairs;
}();

}  // namespace

// Grows out once, then fills two digits per byte in place.
void AppendHex(std::string& out, std::span<const uint8_t> bytes) {
  const size_t at = out.size();
  out.resize(at + bytes.size() * 2);
  char* digit = out.data() + at;
  for (uint8_t b : bytes) {
    std::memcpy(digit, &kHexPairs[2 * size_t{b}], 2);
    digit += 2;
  }
}

// Requires exactly two digits per output byte. On a bad digit it returns false with out already
// partly overwritten.
bool ParseHex(std::string_view digits, std::span<uint8_t> out) {
  if (digits.size() != out.size() * 2) return false;
  for (size_t i = 0; i < out.size(); ++i) {
    const int high = HexDigit(digits[2 * i]), low = HexDigit(digits[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

Json FieldValue(const FieldSpan& field, std::span<const uint8_t> record) {
  const size_t at = field.Offset;
  switch (field.Type) {
    case FieldType::Text:
    case FieldType::Date:
    case FieldType::Time:
      // The field's Size includes one byte beyond the text's capacity, hence Size - 1.
      return Cp437ToUtf8(CountedView(record, at, field.Size - 1u));
    case FieldType::Bits8:
      return BitNames(record[at], field.BitNames);
    case FieldType::Bits16:
      return BitNames(GetU16(record, at), field.BitNames);
    case FieldType::FlagSets: {
      Json sets = Json::object();
      for (int set = 0; set < 4; ++set)
        sets[std::string(1, kFlagSets[set])] = FlagText(record[at + set]);
      return sets;
    }
    case FieldType::UInt8:
      return record[at];
    case FieldType::UInt16:
      return GetU16(record, at);
    case FieldType::Int16:
      return GetI16(record, at);
    case FieldType::Int32:
      return GetI32(record, at);
    case FieldType::Letter:
      // A zero byte means no letter and gives an empty string.
      return record[at] == 0 ? std::string()
                             : Cp437ToUtf8(std::string(1, static_cast<char>(record[at])));
    case FieldType::Colors: {
      Json colors = Json::array();
      for (size_t i = 0; i < field.Size; ++i) colors.push_back(record[at + i]);
      return colors;
    }
    case FieldType::Spare:
      return HexText(record.subspan(at, field.Size));
  }
  return nullptr;
}

// Strings stand as they are. Arrays of strings are joined with ", " and other arrays with spaces,
// so colours [1, 4] give "1 4". Objects give "A X------- B --------" in key order, and numbers
// give their JSON form.
std::string FieldValueText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string text;
    for (const Json& item : value) {
      if (!text.empty()) text += item.is_string() ? ", " : " ";
      text += FieldValueText(item);
    }
    return text;
  }
  if (value.is_object()) {
    std::string text;
    for (const auto& [key, item] : value.items()) {
      if (!text.empty()) text += ' ';
      text += key + " " + FieldValueText(item);
    }
    return text;
  }
  return value.dump();
}

}  // namespace vuvi
