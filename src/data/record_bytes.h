#pragma once
// Little-endian numbers and counted strings read and written at fixed offsets of a record's
// bytes. Every setter touches only the bytes of its own field.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vuvi {

inline uint16_t GetU16(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline int16_t GetI16(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int16_t>(GetU16(bytes, offset));
}

inline uint32_t GetU32(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

inline int32_t GetI32(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int32_t>(GetU32(bytes, offset));
}

inline void PutU16(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutI16(std::span<uint8_t> bytes, size_t offset, int16_t value) {
  PutU16(bytes, offset, static_cast<uint16_t>(value));
}

inline void PutU32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void PutI32(std::span<uint8_t> bytes, size_t offset, int32_t value) {
  PutU32(bytes, offset, static_cast<uint32_t>(value));
}

// The characters of a counted string (length byte, then the characters). A length byte
// larger than the capacity, as a damaged record may hold, is taken as the capacity, so no
// read goes past the field.
inline std::string_view CountedView(std::span<const uint8_t> bytes, size_t offset,
                                    size_t capacity) {
  size_t length = std::min<size_t>(bytes[offset], capacity);
  return {reinterpret_cast<const char*>(bytes.data() + offset + 1), length};
}

inline std::string GetCounted(std::span<const uint8_t> bytes, size_t offset, size_t capacity) {
  return std::string(CountedView(bytes, offset, capacity));
}

// Writes text (cut to capacity) and its length; the bytes behind the new length keep what
// they held.
inline void PutCounted(std::span<uint8_t> bytes, size_t offset, size_t capacity,
                       std::string_view text) {
  size_t length = std::min(text.size(), capacity);
  bytes[offset] = static_cast<uint8_t>(length);
  std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), length, bytes.begin() + offset + 1);
}

}  // namespace vuvi
