/*
 * Writes JSON values as compact text straight onto the end of a string. AppendJsonString copies
 * runs of plain bytes in one piece and escapes the rest. When it meets a byte that starts no
 * well-formed UTF-8 sequence, it takes back everything it wrote for that string and lets the
 * library write it instead. AppendJsonValue walks arrays and objects recursively and sends strings
 * and integers to these fast paths.
 */
#include "data/json_text.h"

#include <charconv>

namespace vuvi {
namespace {

using Json = nlohmann::ordered_json;

// The length of the well-formed UTF-8 sequence at text[at] (a byte of 0x80 or above), or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF.
size_t Utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[at + k]); };
  const auto tail = [&](size_t k, uint8_t low, uint8_t high) {
    // A sequence cut off by the end of the text fails here, so its length is 0.
    return at + k < text.size() && byte(k) >= low && byte(k) <= high;
  };
  const uint8_t lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return tail(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // The narrowed second-byte ranges exclude overlong forms after E0 and surrogates after ED; for
    // F0 and F4 they exclude overlong forms and values above U+10FFFF. C3 A9 gives 2; ED A0 80
    // gives 0.
    const uint8_t low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return tail(1, low, high) && tail(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const uint8_t low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return tail(1, low, high) && tail(2, 0x80, 0xBF) && tail(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // This is where this string's text began, so the fallback can discard the runs already appended.
  const size_t mark = out.size();
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    // A run of bytes that go out as they are (printable ASCII and well-formed UTF-8) is
    // copied in one piece.
    size_t end = i;
    while (end < text.size()) {
      const auto u = static_cast<uint8_t>(text[end]);
      if (u >= 0x80) {
        const size_t length = Utf8Length(text, end);
        if (length == 0) {
          // How the library replaces broken sequences is its own business: it writes this.
          out.resize(mark);
          out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
          return;
        }
        end += length;
      } else if (u >= 0x20 && u != '"' && u != '\\') {
        ++end;
      } else {
        break;
      }
    }
    out.append(text.data() + i, end - i);
    // A run that reaches the end of the text needs no escape; otherwise end points at the one byte
    // that stopped the run.
    if (end == text.size()) break;
    const char c = text[end];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        const auto u = static_cast<uint8_t>(c);
        const char escape[] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 15]};
        out.append(escape, sizeof escape);
      }
    }
    i = end + 1;
  }
  out += '"';
}

void AppendJsonNumber(std::string& out, uint64_t number) {
  // 24 characters hold the 20 digits of the largest 64-bit number, and a sign in the signed case
  // below.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

void AppendJsonValue(std::string& out, const Json& value) {
  // Separators carry no spaces, as dump with indent -1 writes them. ordered_json keeps object keys
  // in insertion order, so they come out in that order.
  switch (value.type()) {
    case Json::value_t::null:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::string:
      AppendJsonString(out, value.get_ref<const std::string&>());
      return;
    case Json::value_t::number_unsigned:
      AppendJsonNumber(out, value.get<uint64_t>());
      return;
    case Json::value_t::number_integer: {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, value.get<int64_t>()).ptr;
      out.append(digits, end);
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : value) {
        if (!first) out += ',';
        first = false;
        AppendJsonValue(out, item);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out += ',';
        first = false;
        AppendJsonString(out, key);
        out += ':';
        AppendJsonValue(out, item);
      }
      out += '}';
      return;
    }
    default:
      // Floating point numbers and binary values: the library's own forms.
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
  }
}

}  // namespace vuvi
