#pragma once
// JSON text appended straight to a string, without building a document first: for lines
// written often (the change journal). The text is byte for byte what nlohmann's
// dump(-1, ' ', false, error_handler_t::replace) writes for the same values.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vuvi {

// A JSON string: quoted, with '"', '\\' and control characters escaped; UTF-8 is copied as it
// is, bytes that are no UTF-8 become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);
void AppendJsonNumber(std::string& out, uint64_t number);
// Any value, written as dump would.
void AppendJsonValue(std::string& out, const nlohmann::ordered_json& value);

}  // namespace vuvi
