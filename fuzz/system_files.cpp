// The system and configuration files (SYSINFO.BBS, MSGINFO.BBS, CONFIG.BBS, WCONFIG.BBS) at
// random sizes, present or not: a file holding its whole record is read exactly; a short
// configuration file is the run-time error 100, a short system file reads as far as it goes;
// every field the editor uses reads within its record. Then a SYSINFO.BBS write leaves exactly
// the new record.

#include "data/system_files.h"

#include <algorithm>

#include "fuzz_support.h"
#include "platform/errors.h"

namespace vuvi::fuzz {
namespace {

template <typename Record>
bool HoldsRecord(const std::vector<uint8_t>& file, const Record& record) {
  return file.size() >= Record::kSize &&
         std::equal(record.Bytes.begin(), record.Bytes.end(), file.begin());
}

// Reads a configuration file the way start-up does; checks the documented outcome.
template <typename Record, typename Read>
void CheckConfig(const test::TempDir& dir, bool present, const std::vector<uint8_t>& bytes,
                 Read read) {
  Record record;
  bool opened = false;
  try {
    opened = read(dir.Path(), record);
  } catch (const RunTimeError& error) {
    FUZZ_CHECK(present && bytes.size() < Record::kSize);
    FUZZ_CHECK(error.Code == kErrDiskRead);
    return;
  }
  FUZZ_CHECK(opened == present);
  if (present) {
    FUZZ_CHECK(bytes.size() >= Record::kSize);
    FUZZ_CHECK(HoldsRecord(bytes, record));
  }
}

}  // namespace
}  // namespace vuvi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvi;
  using namespace vuvi::fuzz;
  FuzzInput in(data, size);
  const uint8_t present = in.Byte();
  const auto sysInfo = in.Chunk(2 * SystemInfo::kSize);
  const auto msgInfo = in.Chunk(2 * MessageInfo::kSize);
  const auto config = in.Chunk(MainConfig::kSize + 64);
  const auto wconfig = in.Rest();

  const test::TempDir& dir = FreshScratchDir();
  if (present & 1) WriteFile(dir, "SYSINFO.BBS", sysInfo);
  if (present & 2) WriteFile(dir, "msginfo.bbs", msgInfo);  // any letter case is found
  if (present & 4) WriteFile(dir, "CONFIG.BBS", config);
  if (present & 8) WriteFile(dir, "WConfig.Bbs", wconfig);

  SystemInfo info;
  ReadSystemInfo(dir.Path(), info);
  if ((present & 1) && sysInfo.size() >= SystemInfo::kSize) {
    FUZZ_CHECK(HoldsRecord(sysInfo, info));
  }
  if (!(present & 1)) FUZZ_CHECK(info.Bytes == SystemInfo{}.Bytes);
  FUZZ_CHECK(info.LastCaller().size() <= 35);
  MessageInfo messages;
  ReadMessageInfo(dir.Path(), messages);
  if ((present & 2) && msgInfo.size() >= MessageInfo::kSize) {
    FUZZ_CHECK(HoldsRecord(msgInfo, messages));
  }

  CheckConfig<MainConfig>(dir, (present & 4) != 0, config,
                          [](const std::string& d, MainConfig& c) { return ReadMainConfig(d, c); });
  CheckConfig<ExtraConfig>(
      dir, (present & 8) != 0, wconfig,
      [](const std::string& d, ExtraConfig& c) { return ReadExtraConfig(d, c); });
  ExtraConfig extra;
  try {
    ReadExtraConfig(dir.Path(), extra);
  } catch (const RunTimeError&) {
  }
  FUZZ_CHECK(extra.AccessPassword().size() < ExtraConfig::kSize - ExtraConfig::kPasswordOffset);

  // The calls command's write, merged against the record as read: nothing changed the file
  // since, so the sysop's record is what is written.
  SystemInfo stored = info;
  info.SetTotalCalls(static_cast<int32_t>(static_cast<uint32_t>(info.TotalCalls()) + 1));
  info.SetLastCaller("Fuzz Caller");
  const SystemInfo mine = info;
  FUZZ_CHECK(WriteSystemInfo(dir.Path(), info, stored, 0).Written());
  FUZZ_CHECK(info.Bytes == mine.Bytes && stored.Bytes == mine.Bytes);
  const std::vector<uint8_t> written = ReadFile(dir, "SYSINFO.BBS");
  FUZZ_CHECK(HoldsRecord(written, info));
  FUZZ_CHECK(written.size() == SystemInfo::kSize);
  return 0;
}
