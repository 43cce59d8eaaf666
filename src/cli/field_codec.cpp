#include "cli/field_codec.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string_view>

#include "cli/text_codec.h"
#include "data/record_bytes.h"
#include "platform/cp437.h"

namespace vuvi::cli {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kAttribNames[8] = {"Deleted",        "ScreenClears", "MorePrompts",
                                         "AnsiGraphics",   "NoKill",       "IgnoreDownloadHours",
                                         "FullScreenEdit", "Bit7"};
constexpr const char* kAttrib2Names[16] = {"MailCheck",
                                           "NewFilesCheck",
                                           "NoDownloadRatio",
                                           "Female",
                                           "DeleteAfterView",
                                           "ViewOnlyOnce",
                                           "FileViewed",
                                           "FullScreenViewer",
                                           "CombinedMailCheck",
                                           "NoHotkeys",
                                           "Bit10",
                                           "Bit11",
                                           "Bit12",
                                           "Bit13",
                                           "Bit14",
                                           "Bit15"};
constexpr const char kFlagSets[4] = {'A', 'B', 'C', 'D'};

FieldKind KindOf(std::string_view name, uint16_t size) {
  static const std::map<std::string_view, FieldKind> kKinds = {
      {"LastDate", FieldKind::Date},
      {"BirthDate", FieldKind::Date},
      {"FirstDate", FieldKind::Date},
      {"ExpireDate", FieldKind::Date},
      {"LastTime", FieldKind::Time},
      {"FirstTime", FieldKind::Time},
      {"Attrib", FieldKind::Attrib},
      {"Attrib2", FieldKind::Attrib2},
      {"Flags", FieldKind::Flags},
      {"Credit", FieldKind::I16},
      {"Pending", FieldKind::I16},
      {"TodayKb", FieldKind::I16},
      {"ElapsedMinutes", FieldKind::I16},
      {"ScreenLength", FieldKind::I16},
      {"ExtraIndex", FieldKind::I16},
      {"UserIndex", FieldKind::I16},
      {"TotalMinutes", FieldKind::I32},
      {"TodayCalls", FieldKind::U8},
      {"DefaultProtocol", FieldKind::Protocol},
      {"Colors", FieldKind::Colors},
  };
  if (name.starts_with("Spare")) return FieldKind::Hex;
  if (const auto found = kKinds.find(name); found != kKinds.end()) return found->second;
  // The remaining fields are counted strings (size = capacity + 1) and 16-bit counters.
  static const std::map<std::string_view, bool> kNumbers = {
      {"MsgsPosted", true}, {"HighMsgRead", true}, {"Security", true},
      {"Calls", true},      {"Uploads", true},     {"Downloads", true},
      {"UploadKb", true},   {"DownloadKb", true},  {"BankMinutes", true}};
  if (kNumbers.contains(name) && size == 2) return FieldKind::U16;
  return FieldKind::Text;
}

std::vector<FieldCodec> MakeCodecs(std::span<const FieldSpan> layout) {
  std::vector<FieldCodec> codecs;
  for (const FieldSpan& span : layout) codecs.push_back({span, KindOf(span.Name, span.Size)});
  return codecs;
}

std::string Hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FlagText(uint8_t bits) {
  std::string text;
  for (int k = 0; k < 8; ++k) text += (bits & (1 << k)) ? 'X' : '-';
  return text;
}

template <size_t N>
Json BitNames(uint32_t bits, const char* const (&names)[N]) {
  Json list = Json::array();
  for (size_t k = 0; k < N; ++k) {
    if (bits & (1u << k)) list.push_back(names[k]);
  }
  return list;
}

// The bits named in value; an empty text on success.
template <size_t N>
std::string ReadBitNames(const Json& value, const char* const (&names)[N], uint32_t& bits) {
  if (!value.is_array()) return "expects a list of attribute names";
  bits = 0;
  for (const Json& item : value) {
    if (!item.is_string()) return "expects a list of attribute names";
    const std::string name = item.get<std::string>();
    const auto* found = std::find(std::begin(names), std::end(names), name);
    if (found == std::end(names)) return "unknown attribute \"" + name + "\"";
    bits |= 1u << (found - std::begin(names));
  }
  return "";
}

std::string ReadInteger(const Json& value, int64_t low, int64_t high, int64_t& out) {
  const std::string range =
      "expects a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  if (!value.is_number_integer()) return range;
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(high)) return range;
    out = static_cast<int64_t>(v);
  } else {
    out = value.get<int64_t>();
  }
  if (out < low || out > high) return range;
  return "";
}

std::string ReadText(const Json& value, size_t capacity, std::string& out) {
  if (!value.is_string()) return "expects a text";
  std::string why;
  const auto text = Utf8ToCp437(value.get<std::string>(), why);
  if (!text) return why;
  if (text->size() > capacity) {
    return "longer than " + std::to_string(capacity) + " characters";
  }
  out = *text;
  return "";
}

}  // namespace

const std::vector<FieldCodec>& UserFieldCodecs() {
  static const std::vector<FieldCodec> codecs = MakeCodecs(UserRecordLayout());
  return codecs;
}

const std::vector<FieldCodec>& ExtraFieldCodecs() {
  static const std::vector<FieldCodec> codecs = MakeCodecs(ExtraRecordLayout());
  return codecs;
}

const FieldCodec* FindCodec(const std::vector<FieldCodec>& codecs, const std::string& name) {
  for (const FieldCodec& codec : codecs) {
    if (name == codec.Span.Name) return &codec;
  }
  return nullptr;
}

std::vector<std::string> AttribNames(uint8_t bits) {
  return BitNames(bits, kAttribNames).get<std::vector<std::string>>();
}

std::vector<std::string> Attrib2Names(uint16_t bits) {
  return BitNames(bits, kAttrib2Names).get<std::vector<std::string>>();
}

Json EncodeField(const FieldCodec& field, std::span<const uint8_t> record) {
  const size_t at = field.Span.Offset;
  switch (field.Kind) {
    case FieldKind::Text:
    case FieldKind::Date:
    case FieldKind::Time:
      return Cp437ToUtf8(CountedView(record, at, field.Span.Size - 1u));
    case FieldKind::Attrib:
      return BitNames(record[at], kAttribNames);
    case FieldKind::Attrib2:
      return BitNames(GetU16(record, at), kAttrib2Names);
    case FieldKind::Flags: {
      Json sets = Json::object();
      for (int set = 0; set < 4; ++set)
        sets[std::string(1, kFlagSets[set])] = FlagText(record[at + set]);
      return sets;
    }
    case FieldKind::U8:
      return record[at];
    case FieldKind::U16:
      return GetU16(record, at);
    case FieldKind::I16:
      return GetI16(record, at);
    case FieldKind::I32:
      return GetI32(record, at);
    case FieldKind::Protocol:
      return record[at] == 0 ? std::string()
                             : Cp437ToUtf8(std::string(1, static_cast<char>(record[at])));
    case FieldKind::Colors: {
      Json colors = Json::array();
      for (size_t i = 0; i < field.Span.Size; ++i) colors.push_back(record[at + i]);
      return colors;
    }
    case FieldKind::Hex:
      return Hex(record.subspan(at, field.Span.Size));
  }
  return nullptr;
}

std::string DecodeField(const FieldCodec& field, const Json& value, std::span<uint8_t> record) {
  const size_t at = field.Span.Offset;
  const size_t capacity = field.Span.Size - 1u;
  std::string why;
  int64_t number = 0;
  switch (field.Kind) {
    case FieldKind::Text:
    case FieldKind::Date:
    case FieldKind::Time: {
      std::string text;
      why = ReadText(value, capacity, text);
      if (!why.empty()) return why;
      if (field.Kind == FieldKind::Date && !DateAcceptable(text)) {
        return "expects a date MM-DD-YY (or an empty text)";
      }
      if (field.Kind == FieldKind::Time && !TimeAcceptable(text)) {
        return "expects a time HH:MM (or an empty text)";
      }
      PutCounted(record, at, capacity, text);
      return "";
    }
    case FieldKind::Attrib: {
      uint32_t bits = 0;
      why = ReadBitNames(value, kAttribNames, bits);
      if (why.empty()) record[at] = static_cast<uint8_t>(bits);
      return why;
    }
    case FieldKind::Attrib2: {
      uint32_t bits = 0;
      why = ReadBitNames(value, kAttrib2Names, bits);
      if (why.empty()) PutU16(record, at, static_cast<uint16_t>(bits));
      return why;
    }
    case FieldKind::Flags: {
      const std::string expects = "expects {\"A\": \"X-------\", ...} for the flag sets A to D";
      if (!value.is_object()) return expects;
      uint8_t sets[4];
      std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(at), 4, sets);
      for (const auto& [name, text] : value.items()) {
        const auto* set =
            std::find(std::begin(kFlagSets), std::end(kFlagSets), name.size() == 1 ? name[0] : '?');
        if (set == std::end(kFlagSets) || !text.is_string()) return expects;
        const std::string marks = text.get<std::string>();
        if (marks.size() != 8 || marks.find_first_not_of("X-") != std::string::npos) {
          return "flag set " + name + " expects 8 characters X or -";
        }
        uint8_t bits = 0;
        for (int k = 0; k < 8; ++k) bits |= marks[k] == 'X' ? (1 << k) : 0;
        sets[set - std::begin(kFlagSets)] = bits;
      }
      std::copy_n(sets, 4, record.begin() + static_cast<std::ptrdiff_t>(at));
      return "";
    }
    case FieldKind::U8:
      why = ReadInteger(value, 0, 255, number);
      if (why.empty()) record[at] = static_cast<uint8_t>(number);
      return why;
    case FieldKind::U16:
      why = ReadInteger(value, 0, 65535, number);
      if (why.empty()) PutU16(record, at, static_cast<uint16_t>(number));
      return why;
    case FieldKind::I16:
      why = ReadInteger(value, -32768, 32767, number);
      if (why.empty()) PutI16(record, at, static_cast<int16_t>(number));
      return why;
    case FieldKind::I32:
      why = ReadInteger(value, std::numeric_limits<int32_t>::min(),
                        std::numeric_limits<int32_t>::max(), number);
      if (why.empty()) PutI32(record, at, static_cast<int32_t>(number));
      return why;
    case FieldKind::Protocol: {
      std::string text;
      why = ReadText(value, 1, text);
      if (!why.empty()) return why;
      record[at] = text.empty() ? 0 : static_cast<uint8_t>(text[0]);
      return "";
    }
    case FieldKind::Colors: {
      const std::string expects =
          "expects a list of " + std::to_string(field.Span.Size) + " colour numbers from 0 to 15";
      if (!value.is_array() || value.size() != field.Span.Size) return expects;
      std::vector<uint8_t> colors;
      for (const Json& item : value) {
        if (!ReadInteger(item, 0, 15, number).empty()) return expects;
        colors.push_back(static_cast<uint8_t>(number));
      }
      std::copy(colors.begin(), colors.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
      return "";
    }
    case FieldKind::Hex: {
      const std::string expects =
          "expects " + std::to_string(field.Span.Size * 2) + " hexadecimal digits";
      if (!value.is_string()) return expects;
      const std::string digits = value.get<std::string>();
      if (digits.size() != field.Span.Size * 2u) return expects;
      std::vector<uint8_t> bytes;
      for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigit(digits[i]), low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0) return expects;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
      }
      std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
      return "";
    }
  }
  return "cannot be changed";
}

std::string ValueText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string text;
    for (const Json& item : value) {
      if (!text.empty()) text += item.is_string() ? ", " : " ";
      text += ValueText(item);
    }
    return text;
  }
  if (value.is_object()) {
    std::string text;
    for (const auto& [key, item] : value.items()) {
      if (!text.empty()) text += ' ';
      text += key + " " + ValueText(item);
    }
    return text;
  }
  return value.dump();
}

}  // namespace vuvi::cli
