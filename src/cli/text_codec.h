#pragma once
// Code page 437 texts leave the program as UTF-8 and come in as UTF-8; a character code page
// 437 cannot hold is refused, never replaced.

#include <optional>
#include <string>
#include <string_view>

namespace vuvi::cli {

// The code page 437 text for UTF-8 input; on failure nothing, with the reason in why
// ("character U+0142 'ł' is not in code page 437", "invalid UTF-8").
std::optional<std::string> Utf8ToCp437(std::string_view utf8, std::string& why);

// Stored date MM-DD-YY as YYYY-MM-DD; nothing when it is not a valid date.
std::optional<std::string> IsoDate(std::string_view stored);

}  // namespace vuvi::cli
