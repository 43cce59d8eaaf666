#pragma once
// What every fuzz target shares: an input cut into fields and chunks, a check that stops the
// run with a report, and a scratch directory that lives as long as the process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace vuvi::fuzz {

// Reads an input front to back; once it is used up every field reads as zero and every chunk
// as empty, so any input, however short, is a valid one.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte();
  uint16_t U16();
  bool Empty() const { return pos_ >= size_; }
  // At most n bytes.
  std::vector<uint8_t> Bytes(size_t n);
  // A chunk of at most maxSize bytes whose length is read first (two bytes).
  std::vector<uint8_t> Chunk(size_t maxSize);
  std::vector<uint8_t> Rest();

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Stops the run with the failed condition named: libFuzzer keeps the input as a reproducer,
// the replay test fails.
[[noreturn]] void Fail(const char* condition, const char* file, int line);

#define FUZZ_CHECK(condition)                                             \
  do {                                                                    \
    if (!(condition)) ::vuvi::fuzz::Fail(#condition, __FILE__, __LINE__); \
  } while (false)

// One directory for the whole process, emptied by each call.
const test::TempDir& FreshScratchDir();

// Writes bytes as dir/name; a file of the name that was there is replaced.
void WriteFile(const test::TempDir& dir, const std::string& name,
               const std::vector<uint8_t>& bytes);
// The file's bytes; empty when it does not exist.
std::vector<uint8_t> ReadFile(const test::TempDir& dir, const std::string& name);

}  // namespace vuvi::fuzz
