#pragma once
// Helpers of the data-layer tests: scratch directories, the current directory for a block,
// byte patterns.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vuvi::testing {

using ScratchDir = vuvi::test::TempDir;

// Runs a block with the process's current directory set to dir, restoring it afterwards.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

// Bytes seed, seed + 1, ... (mod 251): every byte differs from its neighbours.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 7) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i + seed) % 251);
  return bytes;
}

}  // namespace vuvi::testing
