#pragma once
// A user with its extra record as one JSON object, every field decoded: the shape that show
// prints and export writes and import reads back.

#include <cstdint>
#include <nlohmann/json.hpp>

#include "cli/field_codec.h"
#include "cli/user_files.h"

namespace vuvi::cli {

// The first keys of every JSON export: what it is and its version.
inline constexpr const char* kExportFormat = "vuvivuda users";
inline constexpr int kExportVersion = 1;

// {"Record": n, "User": {...}, "ExtraRecord": k, "Extra": {...}}; the extra keys only when the
// user's ExtraIndex names a record of WUSERS.BBS.
nlohmann::ordered_json UserJson(const UserFiles& files, uint32_t n);

// The same written straight as compact JSON text, for exports of every user (the same text as
// UserJson(files, n).dump()).
void AppendUserJsonText(const UserFiles& files, uint32_t n, std::string& out);

// Every field of a record, in offset order.
nlohmann::ordered_json RecordJson(std::span<const FieldSpan> codecs,
                                  std::span<const uint8_t> record);

}  // namespace vuvi::cli
