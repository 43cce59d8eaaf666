/*
 * Converts each field of a user or extra record between its raw bytes and a JSON value, using the
 * field's type, offset, size, range and bit names from the record layout. EncodeField reads a
 * field, and DecodeField checks a value and writes it. The Read* helpers and DecodeField report a
 * refusal as a text, where an empty text means success, and bytes are written only after the whole
 * value has passed. Dates in ISO form map to and from the stored MM-DD-YY only for 1900 to 1999.
 * EncodeDate falls back to the stored text, so that decoding an export gives back the same bytes.
 */
#include "cli/field_codec.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "cli/text_codec.h"
#include "data/field_values.h"
#include "data/record_bytes.h"
#include "platform/cp437.h"
#include "platform/dates.h"

namespace vuvi::cli {
namespace {

using Json = nlohmann::ordered_json;

// A letter's position is the byte index of its set: A is the first byte at the field's offset and
// D is the fourth.
constexpr const char kFlagSets[4] = {'A', 'B', 'C', 'D'};

// Bit k is listed under names[k], and bits at or beyond names.size() are not listed. For example,
// bits 0b101 with names {a,b,c} give ["a","c"].
Json BitNames(uint32_t bits, std::span<const char* const> names) {
  Json list = Json::array();
  for (size_t k = 0; k < names.size(); ++k) {
    if (bits & (1u << k)) list.push_back(names[k]);
  }
  return list;
}

// The bits named in value; an empty text on success.
std::string ReadBitNames(const Json& value, std::span<const char* const> names, uint32_t& bits) {
  if (!value.is_array()) return "expects a list of attribute names";
  // The list replaces every bit: names left out are cleared, and a repeated name only sets its bit
  // once.
  bits = 0;
  for (const Json& item : value) {
    if (!item.is_string()) return "expects a list of attribute names";
    const std::string& name = item.get_ref<const std::string&>();
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return "unknown attribute \"" + name + "\"";
    bits |= 1u << (found - names.begin());
  }
  return "";
}

// Only JSON integers pass, so 3.0 or "3" is refused.
std::string ReadInteger(const Json& value, int64_t low, int64_t high, int64_t& out) {
  const auto range = [low, high] {
    return "expects a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  };
  if (!value.is_number_integer()) return range();
  // An unsigned value is compared with high before the cast, so a value above the int64 range,
  // such as 2^64-1, is refused instead of turning negative.
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(high)) return range();
    out = static_cast<int64_t>(v);
  } else {
    out = value.get<int64_t>();
  }
  if (out < low || out > high) return range();
  return "";
}

std::string ReadText(const Json& value, size_t capacity, std::string& out) {
  if (!value.is_string()) return "expects a text";
  const std::string& utf8 = value.get_ref<const std::string&>();
  for (const char c : utf8) {
    // Control characters are refused before conversion, and the message gives the hex code, so a
    // tab gives "control character U+0009 is not allowed".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "%02X", static_cast<unsigned char>(c));
      return std::string("control character U+00") + code + " is not allowed";
    }
  }
  std::string why;
  const auto text = Utf8ToCp437(utf8, why);
  if (!text) return why;
  // The capacity is counted after conversion to code page 437, which is one byte per character,
  // not in UTF-8 bytes.
  if (text->size() > capacity) {
    return "longer than " + std::to_string(capacity) + " characters";
  }
  out = std::move(*text);
  return "";
}

// A stored date as YYYY-MM-DD when it is a valid date whose stored text is the one the ISO
// form gives back; the stored text otherwise, so that exports round-trip byte for byte.
Json EncodeDate(std::string_view stored) {
  const auto iso = IsoDate(stored);
  // The ISO form is used only when converting it back yields exactly the stored text, so any other
  // stored text goes out as it is.
  if (iso && StoredDateOfIso(*iso) == stored) return *iso;
  return Cp437ToUtf8(stored);
}

}  // namespace

std::optional<std::string> StoredDateOfIso(std::string_view iso) {
  const auto digits = [&iso](size_t at, size_t count) {
    for (size_t i = at; i < at + count; ++i) {
      if (iso[i] < '0' || iso[i] > '9') return false;
    }
    return true;
  };
  // The value must be exactly YYYY-MM-DD with digits in place and a year starting with "19". Any
  // other shape, or any other century, gives nothing.
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-' || !digits(0, 4) || !digits(5, 2) ||
      !digits(8, 2) || iso.substr(0, 2) != "19") {
    return std::nullopt;
  }
  // The digits are rearranged as month-day-two-digit year, so "1985-07-04" becomes "07-04-85".
  // ParseStoredDate must then accept the result as a real date.
  const std::string stored = std::string(iso.substr(5, 2)) + "-" + std::string(iso.substr(8, 2)) +
                             "-" + std::string(iso.substr(2, 2));
  if (!ParseStoredDate(stored)) return std::nullopt;
  return stored;
}

std::vector<std::string> AttribNames(uint8_t bits) {
  return BitNames(bits, FindField(UserRecordLayout(), "Attrib")->BitNames)
      .get<std::vector<std::string>>();
}

Json EncodeField(const FieldSpan& field, std::span<const uint8_t> record) {
  // Dates go out in ISO form where they are valid; every other kind as the journal shows it.
  if (field.Type == FieldType::Date) {
    // Size - 1 is the text capacity of the counted field, the same capacity DecodeField uses.
    return EncodeDate(CountedView(record, field.Offset, field.Size - 1u));
  }
  return FieldValue(field, record);
}

std::string DecodeField(const FieldSpan& field, const Json& value, std::span<uint8_t> record) {
  const size_t at = field.Offset;
  const size_t capacity = field.Size - 1u;
  std::string why;
  int64_t number = 0;
  switch (field.Type) {
    case FieldType::Text:
    case FieldType::Date:
    case FieldType::Time: {
      std::string text;
      // A string in ISO form is turned into its stored form first. Any other string, including one
      // already in MM-DD-YY, goes through ReadText unchanged.
      if (field.Type == FieldType::Date && value.is_string()) {
        if (const auto stored = StoredDateOfIso(value.get_ref<const std::string&>())) {
          text = *stored;
        }
      }
      // text is still empty here only when the value was not an ISO date.
      if (text.empty()) why = ReadText(value, capacity, text);
      if (!why.empty()) return why;
      // Dates and times are checked after conversion, so the stored text itself must be
      // acceptable.
      if (field.Type == FieldType::Date && !StoredDateAcceptable(text)) {
        return "expects a date YYYY-MM-DD (1900 to 1999) or MM-DD-YY, or an empty text";
      }
      if (field.Type == FieldType::Time && !StoredTimeAcceptable(text)) {
        return "expects a time HH:MM (or an empty text)";
      }
      PutCounted(record, at, capacity, text);
      return "";
    }
    case FieldType::Bits8: {
      uint32_t bits = 0;
      why = ReadBitNames(value, field.BitNames, bits);
      // The byte is written only when every name was known, which leaves the record untouched
      // after a refusal.
      if (why.empty()) record[at] = static_cast<uint8_t>(bits);
      return why;
    }
    case FieldType::Bits16: {
      uint32_t bits = 0;
      why = ReadBitNames(value, field.BitNames, bits);
      if (why.empty()) PutU16(record, at, static_cast<uint16_t>(bits));
      return why;
    }
    case FieldType::FlagSets: {
      const char* const expects = "expects {\"A\": \"X-------\", ...} for the flag sets A to D";
      if (!value.is_object()) return expects;
      uint8_t sets[4];
      // The sets start from the current bytes, so sets not named in the object keep their value.
      // For example, {"B":"X-------"} changes only the second byte, to 0x01.
      std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(at), 4, sets);
      for (const auto& [name, text] : value.items()) {
        const auto* set =
            std::find(std::begin(kFlagSets), std::end(kFlagSets), name.size() == 1 ? name[0] : '?');
        if (set == std::end(kFlagSets) || !text.is_string()) return expects;
        const std::string& marks = text.get_ref<const std::string&>();
        if (marks.size() != 8 || marks.find_first_not_of("X-") != std::string::npos) {
          return "flag set " + name + " expects 8 characters X or -";
        }
        uint8_t bits = 0;
        // Character k sets bit k, so the leftmost character is bit 0: "X-------" gives 0x01 and
        // "-------X" gives 0x80.
        for (int k = 0; k < 8; ++k) bits |= marks[k] == 'X' ? (1 << k) : 0;
        sets[set - std::begin(kFlagSets)] = bits;
      }
      // All four bytes are written back only after every entry has passed.
      std::copy_n(sets, 4, record.begin() + static_cast<std::ptrdiff_t>(at));
      return "";
    }
    case FieldType::UInt8:
      // The check against the layout's Min and Max is the only check before the narrowing cast,
      // here and in the other integer cases.
      why = ReadInteger(value, field.Min, field.Max, number);
      if (why.empty()) record[at] = static_cast<uint8_t>(number);
      return why;
    case FieldType::UInt16:
      why = ReadInteger(value, field.Min, field.Max, number);
      if (why.empty()) PutU16(record, at, static_cast<uint16_t>(number));
      return why;
    case FieldType::Int16:
      why = ReadInteger(value, field.Min, field.Max, number);
      if (why.empty()) PutI16(record, at, static_cast<int16_t>(number));
      return why;
    case FieldType::Int32:
      why = ReadInteger(value, field.Min, field.Max, number);
      if (why.empty()) PutI32(record, at, static_cast<int32_t>(number));
      return why;
    case FieldType::Letter: {
      std::string text;
      // A capacity of 1 allows one code page 437 character or none, and an empty text is stored as
      // 0.
      why = ReadText(value, 1, text);
      if (!why.empty()) return why;
      if (!text.empty() && !IsLetterValue(static_cast<uint8_t>(text[0]))) {
        return "expects one upper-case letter A to Z (or an empty text for none)";
      }
      record[at] = text.empty() ? 0 : static_cast<uint8_t>(text[0]);
      return "";
    }
    case FieldType::Colors: {
      const auto expects = [&field] {
        return "expects a list of " + std::to_string(field.Size) + " colour numbers from " +
               std::to_string(field.Min) + " to " + std::to_string(field.Max);
      };
      // number serves only as scratch space for the per-item range check.
      const auto inRange = [&field, &number](const Json& item) {
        return ReadInteger(item, field.Min, field.Max, number).empty();
      };
      // The whole list is checked before any byte is written, and it must hold exactly field.Size
      // numbers.
      if (!value.is_array() || value.size() != field.Size ||
          !std::all_of(value.begin(), value.end(), inRange)) {
        return expects();
      }
      for (size_t i = 0; i < field.Size; ++i) record[at + i] = value[i].get<uint8_t>();
      return "";
    }
    case FieldType::Spare: {
      // A value that is not a string is read as no digits at all.
      const std::string_view digits =
          value.is_string() ? std::string_view(value.get_ref<const std::string&>()) : "";
      // Read apart first: the record is not touched by a refused value.
      std::vector<uint8_t> bytes(field.Size);
      // Each byte takes two hex digits, so a field of Size 4 expects 8 digits.
      if (!ParseHex(digits, bytes)) {
        return "expects " + std::to_string(field.Size * 2) + " hexadecimal digits";
      }
      std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
      return "";
    }
  }
  // This is reached only by a field type that has no case above, and it writes nothing.
  return "cannot be changed";
}

std::string ValueText(const Json& value) {
  return FieldValueText(value);
}

}  // namespace vuvi::cli
