#pragma once
// A field of a record as the value people read and scripts exchange: texts as UTF-8, numbers as
// numbers, bits by name, flag sets as X/- texts, colours as lists, spare bytes as hex. The
// command line's codec and the change journal show values the same way through this.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "data/record_layout.h"

namespace vuvi {

nlohmann::ordered_json FieldValue(const FieldSpan& field, std::span<const uint8_t> record);

// The value as one line of text (UTF-8), for tables and change lists.
std::string FieldValueText(const nlohmann::ordered_json& value);

// Bytes as lower-case hex digits, and back (nothing for a text that is no hex of that length).
std::string HexText(std::span<const uint8_t> bytes);
void AppendHex(std::string& out, std::span<const uint8_t> bytes);
bool ParseHex(std::string_view digits, std::span<uint8_t> out);

}  // namespace vuvi
