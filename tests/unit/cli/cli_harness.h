#pragma once
// Runs a subcommand of the command line on a temporary BBS directory and keeps what it wrote.

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "support/temp_dir.h"

namespace vuvi::test {

struct CliResult {
  int Code = 0;
  std::string Out;
  std::string Err;
};

// WREN and the current directory are both dir; width is the terminal's, none for a pipe.
inline CliResult RunCliIn(const TempDir& dir, const std::vector<std::string>& args,
                          std::optional<int> width = std::nullopt) {
  std::ostringstream out, err;
  cli::CliContext context{dir.Path(), dir.Path(), out, err, width, 100};
  const int code = cli::RunCli(args, context);
  return {code, out.str(), err.str()};
}

// Every file of the directory with its bytes.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> Snapshot(const TempDir& dir) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const std::string& name : dir.Names()) files.emplace_back(name, dir.Read(name));
  return files;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace vuvi::test
