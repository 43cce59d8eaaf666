/*
 * Wraps the raw bytes of one WUSERS.BBS or LASTREAD.BBS record in a fixed array, and reads or
 * writes single fields at fixed offsets through the record_bytes helpers. Each setter touches only
 * its own bytes. So ranges no accessor names (47..50, 66..90, 184 and everything from 268 on) keep
 * what was read and go back out unchanged. Each text field takes its capacity plus one byte: the
 * name at 0 with 35 characters leaves BirthDate starting at 36, and its 8 end at 44, just before
 * Attrib2 at 45.
 */
#pragma once
// WUSERS.BBS record (684 bytes) and LASTREAD.BBS record (400 bytes), kept exactly as read.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/record_bytes.h"

namespace vuvi {

// Bits of ExtraUserRecord::Attrib2. Bits 10..15 are not used by the editor and kept as they are.
namespace attrib2 {
constexpr uint16_t kMailCheck = 0x0001;
constexpr uint16_t kNewFilesCheck = 0x0002;
constexpr uint16_t kNoDownloadRatio = 0x0004;
constexpr uint16_t kFemale = 0x0008;
constexpr uint16_t kDeleteAfterView = 0x0010;
constexpr uint16_t kViewOnlyOnce = 0x0020;
constexpr uint16_t kFileViewed = 0x0040;
constexpr uint16_t kFullScreenViewer = 0x0080;
constexpr uint16_t kCombinedMailCheck = 0x0100;
constexpr uint16_t kNoHotkeys = 0x0200;
}  // namespace attrib2

struct ExtraUserRecord {
  static constexpr size_t kSize = 684;
  static constexpr size_t kNameOffset = 0;
  static constexpr size_t kAliasOffset = 185;
  static constexpr size_t kNameCapacity = 35;
  static constexpr size_t kColorCount = 10;

  // Zero-filled for a newly constructed record.
  std::array<uint8_t, kSize> Bytes{};

  std::string Name() const { return GetCounted(Bytes, kNameOffset, kNameCapacity); }
  std::string_view NameView() const { return CountedView(Bytes, kNameOffset, kNameCapacity); }
  void SetName(std::string_view v) { PutCounted(Bytes, kNameOffset, kNameCapacity, v); }
  std::string BirthDate() const { return GetCounted(Bytes, 36, 8); }
  void SetBirthDate(std::string_view v) { PutCounted(Bytes, 36, 8, v); }
  uint16_t Attrib2() const { return GetU16(Bytes, 45); }
  void SetAttrib2(uint16_t v) { PutU16(Bytes, 45, v); }
  bool HasAttrib2(uint16_t bits) const { return (Attrib2() & bits) != 0; }
  std::string FirstTime() const { return GetCounted(Bytes, 51, 5); }
  void SetFirstTime(std::string_view v) { PutCounted(Bytes, 51, 5, v); }
  std::string FirstDate() const { return GetCounted(Bytes, 57, 8); }
  void SetFirstDate(std::string_view v) { PutCounted(Bytes, 57, 8, v); }
  std::string Comment() const { return GetCounted(Bytes, 91, 79); }
  void SetComment(std::string_view v) { PutCounted(Bytes, 91, 79, v); }
  // Upper-case protocol letter; 0 = none.
  uint8_t DefaultProtocol() const { return Bytes[171]; }
  void SetDefaultProtocol(uint8_t v) { Bytes[171] = v; }
  // Record number of the owner in USERS.BBS.
  int16_t UserIndex() const { return GetI16(Bytes, 172); }
  void SetUserIndex(int16_t v) { PutI16(Bytes, 172, v); }
  // Colour numbers 1..15; all ten 0 = not set yet.
  std::array<uint8_t, kColorCount> Colors() const {
    std::array<uint8_t, kColorCount> colors{};
    std::copy_n(Bytes.begin() + 174, kColorCount, colors.begin());
    return colors;
  }
  // Writes bytes 174..183 in one go; passing ten zeros marks the colours as not set.
  void SetColors(const std::array<uint8_t, kColorCount>& v) {
    std::copy(v.begin(), v.end(), Bytes.begin() + 174);
  }
  // The alias occupies 185..220, ending just before TotalMinutes at 221; byte 184, after the
  // colours, is left alone.
  std::string Alias() const { return GetCounted(Bytes, kAliasOffset, 35); }
  std::string_view AliasView() const { return CountedView(Bytes, kAliasOffset, 35); }
  void SetAlias(std::string_view v) { PutCounted(Bytes, kAliasOffset, 35, v); }
  int32_t TotalMinutes() const { return GetI32(Bytes, 221); }
  void SetTotalMinutes(int32_t v) { PutI32(Bytes, 221, v); }
  std::string ViewFile() const { return GetCounted(Bytes, 225, 12); }
  void SetViewFile(std::string_view v) { PutCounted(Bytes, 225, 12, v); }
  std::string FirstMenu() const { return GetCounted(Bytes, 238, 8); }
  void SetFirstMenu(std::string_view v) { PutCounted(Bytes, 238, 8, v); }
  uint16_t BankMinutes() const { return GetU16(Bytes, 247); }
  void SetBankMinutes(uint16_t v) { PutU16(Bytes, 247, v); }
  uint8_t TodayCalls() const { return Bytes[249]; }
  void SetTodayCalls(uint8_t v) { Bytes[249] = v; }
  std::string LanguageFile() const { return GetCounted(Bytes, 250, 8); }
  void SetLanguageFile(std::string_view v) { PutCounted(Bytes, 250, 8, v); }
  std::string ExpireDate() const { return GetCounted(Bytes, 259, 8); }
  void SetExpireDate(std::string_view v) { PutCounted(Bytes, 259, 8, v); }
};

// Guarantees the struct is exactly its byte array, so a whole record can be copied through Bytes
// with no padding.
static_assert(sizeof(ExtraUserRecord) == ExtraUserRecord::kSize);

// LASTREAD.BBS record: opaque to the editor, which only appends all-zero ones.
struct LastReadRecord {
  // The editor only ever appends all-zero records, as noted above; its contents are never
  // interpreted.
  static constexpr size_t kSize = 400;
  std::array<uint8_t, kSize> Bytes{};
};

static_assert(sizeof(LastReadRecord) == LastReadRecord::kSize);

}  // namespace vuvi
