#pragma once
// JSON read with the line of every object key and array element noted, so that a value refused
// later can be named by the line it stands on.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vuvi::cli {

struct LocatedJson {
  nlohmann::ordered_json Value;
  // JSON pointer of a value ("/Users/3/User/City") -> line (from 1) of its key or, for an
  // array element, of its first character.
  std::unordered_map<std::string, int> Lines;

  int LineOf(const std::string& pointer) const {
    const auto found = Lines.find(pointer);
    return found == Lines.end() ? 0 : found->second;
  }
};

// Parses text; on a syntax error returns false with the line and the reason in error.
bool ParseLocatedJson(std::string_view text, LocatedJson& out, std::string& error);

}  // namespace vuvi::cli
