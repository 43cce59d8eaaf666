#include "data/system_files.h"

#include <array>
#include <optional>
#include <span>

#include "platform/errors.h"
#include "platform/record_file.h"

namespace vuvi {

namespace {

// Reads the first record of dir/name into bytes, which is zeroed first; a missing file, or
// the part a short file does not hold, reads as zeros. Other failures are silent too, unless
// the record is written back whole later (SYSINFO.BBS by the calls command): zeros taken for
// totals the disk failed to deliver would be written over the BBS's real ones, so such a
// failure ends the program with a run-time error instead. A file that is no regular file is
// refused (NotRegularFileError), whichever it is.
void ReadSystemRecord(const std::string& dir, const char* name, std::span<uint8_t> bytes,
                      bool writtenBack) {
  std::fill(bytes.begin(), bytes.end(), 0);
  RecordFile file;
  const std::string path = ResolvePath(dir, name);
  int error = 0;
  if (!file.OpenReadOnly(path, static_cast<uint32_t>(bytes.size()), &error)) {
    const bool missing = error == kErrFileNotFound || error == kErrPathNotFound;
    if (writtenBack && !missing) throw RunTimeError(error, "open", path);
    return;
  }
  if (!file.IsRegular()) throw NotRegularFileError(path);
  // A short file reads as its bytes and zeros; a read that fails, even of a short file, is
  // no such file.
  if (!file.ReadPart(0, bytes)) {
    std::fill(bytes.begin(), bytes.end(), 0);
    if (writtenBack) throw RunTimeError(kErrDiskRead, "read", path);
  }
}

// Reads a configuration file from the current directory: false when it cannot be opened for
// reading, a run-time error 100 when it is shorter than its record. The editor never writes
// configuration, so a file it may only read counts in full.
bool ReadConfig(const std::string& dir, const char* name, std::span<uint8_t> bytes) {
  std::fill(bytes.begin(), bytes.end(), 0);
  RecordFile file;
  std::string path = ResolvePath(dir, name);
  if (!file.OpenReadOnly(path, static_cast<uint32_t>(bytes.size()))) return false;
  if (!file.IsRegular()) throw NotRegularFileError(path);
  if (!file.Read(0, bytes)) throw RunTimeError(kErrDiskRead, "read", path);
  return true;
}

// A new or cut-short SYSINFO.BBS is filled up to one whole record with zeros behind the bytes
// it holds (which is how start-up reads it), so that the merged write has a record to merge.
// Returns the size it had.
uint64_t CompleteRecord(RecordFile& file) {
  std::array<uint8_t, SystemInfo::kSize> bytes{};
  const std::optional<size_t> held = file.ReadPart(0, bytes);
  if (!held) throw RunTimeError(kErrDiskRead, "read", file.Path());
  std::fill(bytes.begin() + static_cast<ptrdiff_t>(*held), bytes.end(), 0);
  file.Write(0, bytes);
  return *held;
}

}  // namespace

void ReadSystemInfo(const std::string& systemDir, SystemInfo& info) {
  ReadSystemRecord(systemDir, "SYSINFO.BBS", info.Bytes, true);
}

void ReadMessageInfo(const std::string& systemDir, MessageInfo& info) {
  ReadSystemRecord(systemDir, "MSGINFO.BBS", info.Bytes, false);
}

bool ReadMainConfig(const std::string& workDir, MainConfig& config) {
  return ReadConfig(workDir, "CONFIG.BBS", config.Bytes);
}

bool ReadExtraConfig(const std::string& workDir, ExtraConfig& config) {
  return ReadConfig(workDir, "WCONFIG.BBS", config.Bytes);
}

bool ReadMainConfig(MainConfig& config) {
  return ReadMainConfig("", config);
}

bool ReadExtraConfig(ExtraConfig& config) {
  return ReadExtraConfig("", config);
}

MergedWrite WriteSystemInfo(const std::string& systemDir, SystemInfo& info, SystemInfo& stored,
                            int lockWaitMs) {
  std::string path = ResolvePath(systemDir, "SYSINFO.BBS");
  RecordFile file;
  int error = 0;
  // Written over in place, never truncated first: the BBS keeps reading the same file, and a
  // failed write leaves the old totals rather than an empty one.
  if (!file.OpenOrCreate(path, SystemInfo::kSize, &error)) throw RunTimeError(error, "open", path);
  if (!file.IsRegular()) throw NotRegularFileError(path);
  const bool completed = !file.Holds(0);
  const uint64_t sizeBefore = completed ? CompleteRecord(file) : 0;
  MergedWrite write;
  try {
    write = WriteMergedRecord(file, 0, SystemInfoLayout(), info.Bytes, stored.Bytes, lockWaitMs);
  } catch (const RunTimeError&) {
    // A failed write leaves the file as it was found, not completed with zeros.
    if (completed) (void)file.TryTruncateTo(sizeBefore);
    throw;
  }
  if (completed && !write.Written()) (void)file.TryTruncateTo(sizeBefore);
  // Only then is whatever lay behind the record cut away.
  if (write.Written()) file.TruncateTo(SystemInfo::kSize);
  return write;
}

}  // namespace vuvi
