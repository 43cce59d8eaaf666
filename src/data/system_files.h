#pragma once
// The four one-record system files read at start-up (SYSINFO.BBS, MSGINFO.BBS from the system
// directory; CONFIG.BBS, WCONFIG.BBS from the current directory). Only a few fields are used;
// all other bytes are kept as read.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/merged_write.h"
#include "data/record_bytes.h"
#include "platform/errors.h"

namespace vuvi {

// Values of the run when CONFIG.BBS or WCONFIG.BBS cannot be opened.
constexpr uint16_t kFallbackNewUserSecurity = 5;
constexpr int16_t kFallbackNewUserCredit = 0;
constexpr std::array<uint8_t, 10> kFallbackDefaultColors = {11, 14, 10, 13, 3, 14, 14, 10, 9, 3};

// SYSINFO.BBS
struct SystemInfo {
  static constexpr size_t kSize = 168;
  std::array<uint8_t, kSize> Bytes{};

  int32_t TotalCalls() const { return GetI32(Bytes, 0); }
  void SetTotalCalls(int32_t v) { PutI32(Bytes, 0, v); }
  std::string LastCaller() const { return GetCounted(Bytes, 4, 35); }
  void SetLastCaller(std::string_view v) { PutCounted(Bytes, 4, 35, v); }
};

// MSGINFO.BBS
struct MessageInfo {
  static constexpr size_t kSize = 406;
  std::array<uint8_t, kSize> Bytes{};

  uint16_t LowMsg() const { return GetU16(Bytes, 0); }
  void SetLowMsg(uint16_t v) { PutU16(Bytes, 0, v); }
  uint16_t HighMsg() const { return GetU16(Bytes, 2); }
  void SetHighMsg(uint16_t v) { PutU16(Bytes, 2, v); }
  uint16_t TotalMsgs() const { return GetU16(Bytes, 4); }
  void SetTotalMsgs(uint16_t v) { PutU16(Bytes, 4, v); }
};

// CONFIG.BBS
struct MainConfig {
  static constexpr size_t kSize = 9711;
  std::array<uint8_t, kSize> Bytes{};

  uint16_t NewUserSecurity() const { return GetU16(Bytes, 626); }
  void SetNewUserSecurity(uint16_t v) { PutU16(Bytes, 626, v); }
  int16_t NewUserCredit() const { return GetI16(Bytes, 628); }
  void SetNewUserCredit(int16_t v) { PutI16(Bytes, 628, v); }
  // Flag sets A..D, same bit order as UserRecord::Flags.
  std::array<uint8_t, 4> NewUserFlags() const {
    return {Bytes[630], Bytes[631], Bytes[632], Bytes[633]};
  }
  void SetNewUserFlags(const std::array<uint8_t, 4>& v) {
    std::copy(v.begin(), v.end(), Bytes.begin() + 630);
  }
};

// WCONFIG.BBS
struct ExtraConfig {
  static constexpr size_t kSize = 5788;
  static constexpr size_t kPasswordOffset = 2699;
  std::array<uint8_t, kSize> Bytes{};

  std::array<uint8_t, 10> DefaultColors() const {
    std::array<uint8_t, 10> colors{};
    std::copy_n(Bytes.begin() + 1792, colors.size(), colors.begin());
    return colors;
  }
  void SetDefaultColors(const std::array<uint8_t, 10>& v) {
    std::copy(v.begin(), v.end(), Bytes.begin() + 1792);
  }
  // The editor's access password; empty = none. Its length byte is taken as stored, bounded
  // by the end of the record.
  std::string AccessPassword() const {
    return GetCounted(Bytes, kPasswordOffset, kSize - kPasswordOffset - 1);
  }
  void SetAccessPassword(std::string_view v) { PutCounted(Bytes, kPasswordOffset, 255, v); }
};

// Reads SYSINFO.BBS / MSGINFO.BBS from systemDir (ending in '/' or empty). The buffer is
// zeroed first, and a missing or short file leaves it (or its unread part) zero. A SYSINFO.BBS
// that is there but cannot be opened or read throws RunTimeError (it is written back whole
// later); MSGINFO.BBS stays silent.
void ReadSystemInfo(const std::string& systemDir, SystemInfo& info);
void ReadMessageInfo(const std::string& systemDir, MessageInfo& info);

// Read CONFIG.BBS / WCONFIG.BBS from the current directory into the zeroed buffer. false when
// the file cannot be opened; a file shorter than its record throws RunTimeError(100).
bool ReadMainConfig(MainConfig& config);
bool ReadExtraConfig(ExtraConfig& config);
// The same from workDir (ending in '/'; empty = the current directory).
bool ReadMainConfig(const std::string& workDir, MainConfig& config);
bool ReadExtraConfig(const std::string& workDir, ExtraConfig& config);

// A system or configuration file that is there but is no regular file (a directory, a pipe, a
// device): it is refused unread, since a pipe would hold the program until someone writes.
class NotRegularFileError : public RunTimeError {
 public:
  explicit NotRegularFileError(const std::string& path)
      : RunTimeError(kErrAccessDenied, "open", path) {}
};

// Writes SYSINFO.BBS in systemDir, which the BBS rewrites while the editor runs: info (the
// sysop's values) is merged field by field against stored (the record as read at start-up or
// written last) with what the file holds now, so the BBS's totals written meanwhile are kept
// unless the sysop changed the same field. The merged record ends in both info and stored.
// A missing file is created; a file shorter than the record reads as its bytes and zeros, one
// longer is cut to the record. Failures throw RunTimeError.
MergedWrite WriteSystemInfo(const std::string& systemDir, SystemInfo& info, SystemInfo& stored,
                            int lockWaitMs);

}  // namespace vuvi
