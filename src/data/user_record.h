/*
 * Gives named access to a USERS.BBS record held as raw bytes. Every getter reads a fixed offset of
 * Bytes through the record_bytes helpers, and every setter writes the same span back, so bytes no
 * accessor covers (150-151 and 155-157 among them) keep whatever was read. Text fields go through
 * the counted-string helpers with a capacity, and numbers through the 16-bit helpers. Attrib and
 * the four flag bytes are single bytes.
 */
#pragma once
// USERS.BBS record: 158 bytes kept exactly as read, fields read and written in place.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/record_bytes.h"

namespace vuvi {

// Bits of UserRecord::Attrib. Bit 7 is not used by the editor and is kept as it is.
namespace attrib {
// Single-bit masks, so they combine with | and can be tested together through HasAttrib.
constexpr uint8_t kDeleted = 0x01;
constexpr uint8_t kScreenClears = 0x02;
constexpr uint8_t kMorePrompts = 0x04;
constexpr uint8_t kAnsiGraphics = 0x08;
constexpr uint8_t kNoKill = 0x10;
constexpr uint8_t kIgnoreDownloadHours = 0x20;
constexpr uint8_t kFullScreenEdit = 0x40;
}  // namespace attrib

struct UserRecord {
  static constexpr size_t kSize = 158;
  static constexpr size_t kNameOffset = 0;
  static constexpr size_t kNameCapacity = 35;
  static constexpr size_t kPasswordCapacity = 15;
  // A default-constructed record reads 0 here, not kNoExtra, because Bytes starts all zero; a
  // record with no link needs SetExtraIndex(kNoExtra).
  static constexpr int16_t kNoExtra = -1;

  std::array<uint8_t, kSize> Bytes{};

  std::string Name() const { return GetCounted(Bytes, kNameOffset, kNameCapacity); }
  std::string_view NameView() const { return CountedView(Bytes, kNameOffset, kNameCapacity); }
  void SetName(std::string_view v) { PutCounted(Bytes, kNameOffset, kNameCapacity, v); }
  std::string City() const { return GetCounted(Bytes, 36, 25); }
  std::string_view CityView() const { return CountedView(Bytes, 36, 25); }
  void SetCity(std::string_view v) { PutCounted(Bytes, 36, 25, v); }
  std::string Password() const { return GetCounted(Bytes, 62, kPasswordCapacity); }
  void SetPassword(std::string_view v) { PutCounted(Bytes, 62, kPasswordCapacity, v); }
  std::string DataPhone() const { return GetCounted(Bytes, 78, 12); }
  void SetDataPhone(std::string_view v) { PutCounted(Bytes, 78, 12, v); }
  std::string HomePhone() const { return GetCounted(Bytes, 91, 12); }
  void SetHomePhone(std::string_view v) { PutCounted(Bytes, 91, 12, v); }
  std::string LastTime() const { return GetCounted(Bytes, 104, 5); }
  void SetLastTime(std::string_view v) { PutCounted(Bytes, 104, 5, v); }
  std::string LastDate() const { return GetCounted(Bytes, 110, 8); }
  void SetLastDate(std::string_view v) { PutCounted(Bytes, 110, 8, v); }

  uint8_t Attrib() const { return Bytes[119]; }
  void SetAttrib(uint8_t v) { Bytes[119] = v; }
  // True when any of the given bits is set, not all of them: with Attrib 0x09, HasAttrib(kDeleted
  // | kNoKill) is true.
  bool HasAttrib(uint8_t bits) const { return (Bytes[119] & bits) != 0; }
  // Flag sets: 0..3 = A..D; bit k of a set is flag k + 1.
  uint8_t Flags(int set) const {
    // The set must be 0..3, for bytes 120-123; the assert checks this only in builds without
    // NDEBUG.
    assert(set >= 0 && set < 4);
    // Example: flag C6 is bit 5 of Flags(2), byte 122.
    return Bytes[120 + set];
  }
  void SetFlags(int set, uint8_t v) {
    assert(set >= 0 && set < 4);
    Bytes[120 + set] = v;
  }

  // Credit, Pending, TodayKb, ElapsedMinutes, ScreenLength and ExtraIndex are signed 16-bit; the
  // counters from 128 to 143 are unsigned.
  int16_t Credit() const { return GetI16(Bytes, 124); }
  void SetCredit(int16_t v) { PutI16(Bytes, 124, v); }
  int16_t Pending() const { return GetI16(Bytes, 126); }
  void SetPending(int16_t v) { PutI16(Bytes, 126, v); }
  uint16_t MsgsPosted() const { return GetU16(Bytes, 128); }
  void SetMsgsPosted(uint16_t v) { PutU16(Bytes, 128, v); }
  uint16_t HighMsgRead() const { return GetU16(Bytes, 130); }
  void SetHighMsgRead(uint16_t v) { PutU16(Bytes, 130, v); }
  uint16_t Security() const { return GetU16(Bytes, 132); }
  void SetSecurity(uint16_t v) { PutU16(Bytes, 132, v); }
  uint16_t Calls() const { return GetU16(Bytes, 134); }
  void SetCalls(uint16_t v) { PutU16(Bytes, 134, v); }
  uint16_t Uploads() const { return GetU16(Bytes, 136); }
  void SetUploads(uint16_t v) { PutU16(Bytes, 136, v); }
  uint16_t Downloads() const { return GetU16(Bytes, 138); }
  void SetDownloads(uint16_t v) { PutU16(Bytes, 138, v); }
  uint16_t UploadKb() const { return GetU16(Bytes, 140); }
  void SetUploadKb(uint16_t v) { PutU16(Bytes, 140, v); }
  uint16_t DownloadKb() const { return GetU16(Bytes, 142); }
  void SetDownloadKb(uint16_t v) { PutU16(Bytes, 142, v); }
  int16_t TodayKb() const { return GetI16(Bytes, 144); }
  void SetTodayKb(int16_t v) { PutI16(Bytes, 144, v); }
  int16_t ElapsedMinutes() const { return GetI16(Bytes, 146); }
  void SetElapsedMinutes(int16_t v) { PutI16(Bytes, 146, v); }
  int16_t ScreenLength() const { return GetI16(Bytes, 148); }
  void SetScreenLength(int16_t v) { PutI16(Bytes, 148, v); }
  // Byte 152 is read and written as a raw byte with no interpretation.
  uint8_t Spare152() const { return Bytes[152]; }
  void SetSpare152(uint8_t v) { Bytes[152] = v; }
  // Record number of this user's extra record in WUSERS.BBS; kNoExtra when there is none.
  int16_t ExtraIndex() const { return GetI16(Bytes, 153); }
  // ExtraIndex must fit int16_t, so only extra records 0..32767 can be linked.
  void SetExtraIndex(int16_t v) { PutI16(Bytes, 153, v); }
};

// Fails the build if a member other than Bytes, or padding, is added, because the record must be
// exactly kSize bytes.
static_assert(sizeof(UserRecord) == UserRecord::kSize);

}  // namespace vuvi
