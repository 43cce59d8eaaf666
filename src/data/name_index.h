#pragma once
// NAMEIDX.BBS: one 9-byte entry per USERS.BBS record with CRCs of the upper-cased name and
// alias, kept up to date for the user just saved.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/extra_user_record.h"
#include "data/record_bytes.h"
#include "data/user_record.h"

namespace vuvi {

namespace detail {
constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
inline constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();
}  // namespace detail

// One step of the reflected CRC-32 (polynomial EDB88320h).
constexpr uint32_t Crc32Update(uint8_t c, uint32_t crc) {
  return detail::kCrc32Table[(crc ^ c) & 0xFF] ^ (crc >> 8);
}

// CRC of the upper-cased text (at most 35 characters), started at FFFFFFFFh and not inverted
// at the end: "ABC" gives 5C7CFCB7h, the empty text FFFFFFFFh.
uint32_t NameCrc(std::string_view text);

struct NameIndexEntry {
  static constexpr size_t kSize = 9;
  std::array<uint8_t, kSize> Bytes{};

  uint32_t NameCrc() const { return GetU32(Bytes, 0); }
  void SetNameCrc(uint32_t v) { PutU32(Bytes, 0, v); }
  uint32_t AliasCrc() const { return GetU32(Bytes, 4); }
  void SetAliasCrc(uint32_t v) { PutU32(Bytes, 4, v); }
  uint8_t IndexSpare() const { return Bytes[8]; }
  void SetIndexSpare(uint8_t v) { Bytes[8] = v; }
};

// The entry for this user: CRC of the name, and of the alias when the user has an extra
// record (ExtraIndex >= 0), else of the name again.
NameIndexEntry MakeNameIndexEntry(const UserRecord& user, const ExtraUserRecord& extra);

// Writes the entry of record currentRecord into systemDir's NAMEIDX.BBS. Never creates the
// file; every failure is silent (the entry is then simply not updated).
void UpdateNameIndex(const std::string& systemDir, uint16_t currentRecord, const UserRecord& user,
                     const ExtraUserRecord& extra);

}  // namespace vuvi
