#pragma once
// Every field of the user and extra records as a decoded value: texts as UTF-8, numbers as
// numbers, attribute bits by name, flag sets as X/- texts, spare bytes as hex. Encoding then
// decoding a value gives back the same bytes; a field is only rewritten when its value changed.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/record_layout.h"

namespace vuvi::cli {

nlohmann::ordered_json EncodeField(const FieldSpan& field, std::span<const uint8_t> record);

// Writes value into the field's bytes of record. Returns an empty text on success, else why the
// value is refused (wrong type, outside the field's range, too long, a character outside code
// page 437, a date or time that is none); the record is then untouched.
std::string DecodeField(const FieldSpan& field, const nlohmann::ordered_json& value,
                        std::span<uint8_t> record);

// The stored MM-DD-YY for a valid YYYY-MM-DD of 1900 to 1999 (the stored year has two digits
// counted from 1900); nothing otherwise.
std::optional<std::string> StoredDateOfIso(std::string_view iso);

// The value as one line of text (UTF-8), for tables and change lists.
std::string ValueText(const nlohmann::ordered_json& value);

// Names of the set bits of Attrib (unnamed bits as BitN).
std::vector<std::string> AttribNames(uint8_t bits);

}  // namespace vuvi::cli
