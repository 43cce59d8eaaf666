/*
 * Cuts a fuzz input into fields read front to back, stops the process with a report when a check
 * fails, and hands out one scratch directory that each call empties. Reads past the end give zero
 * bytes and short or empty chunks, so every input can be read in full.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vuvi::fuzz {

uint8_t FuzzInput::Byte() {
  return pos_ < size_ ? data_[pos_++] : 0;
}

uint16_t FuzzInput::U16() {
  const uint16_t low = Byte();
  // The low byte is read in its own statement because the order of two Byte() calls in one
  // expression is unspecified; bytes 0x34 then 0x12 give 0x1234.
  return static_cast<uint16_t>(low | (Byte() << 8));
}

std::vector<uint8_t> FuzzInput::Bytes(size_t n) {
  // The inner min keeps the subtraction from wrapping once pos_ has reached size_.
  const size_t take = std::min(n, size_ - std::min(pos_, size_));
  std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + take);
  pos_ += take;
  return out;
}

std::vector<uint8_t> FuzzInput::Chunk(size_t maxSize) {
  // The length runs from 0 to maxSize: with maxSize 80, a read of 200 gives 200 % 81 = 38 bytes.
  const size_t length = U16() % (maxSize + 1);
  return Bytes(length);
}

std::vector<uint8_t> FuzzInput::Rest() {
  // Asks for size_ bytes, which Bytes trims to what is left.
  return Bytes(size_);
}

void Fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

const test::TempDir& FreshScratchDir() {
  static const test::TempDir dir;
  std::error_code ignored;
  // Gives the owner full rights back first, so that a directory whose permissions a run took away
  // can still be emptied.
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  return dir;
}

void WriteFile(const test::TempDir& dir, const std::string& name,
               const std::vector<uint8_t>& bytes) {
  dir.Write(name, bytes);
}

std::vector<uint8_t> ReadFile(const test::TempDir& dir, const std::string& name) {
  return dir.Exists(name) ? dir.Read(name) : std::vector<uint8_t>{};
}

}  // namespace vuvi::fuzz
