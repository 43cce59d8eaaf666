// vuvivuda backup: the user files, SYSINFO.BBS and the change journal copied into a new
// time-stamped directory, each record read under the range lock the writers use, each copy
// read back and compared.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli/commands.h"
#include "cli/user_files.h"
#include "data/change_journal.h"
#include "data/extra_user_record.h"
#include "data/name_index.h"
#include "data/system_files.h"
#include "data/user_record.h"
#include "platform/clock.h"
#include "platform/record_file.h"
#include "platform/shared_log.h"

namespace vuvi::cli {
namespace {

namespace fs = std::filesystem;

// Backup directories are named this prefix followed by Stamp(), with "-2", "-3" and so on when the
// name is taken; IsOwnBackup matches the prefix at the start of a directory name.
constexpr const char* kBackupPrefix = "vuvivuda-backup-";
// Every backup directory holds this file: --keep removes only directories that have it.
constexpr const char* kMarkerName = "VUVIVUDA.BAK";

// One file to copy: its name in the system directory and the record size that ReadLocked locks and
// reads it by.
struct BackedUpFile {
  const char* Name;
  uint32_t RecordSize;
};

// The whole file, each record read while its range is locked as a writer locks it.
std::vector<uint8_t> ReadLocked(const std::string& path, uint32_t recordSize, int lockWaitMs) {
  RecordFile file;
  int error = 0;
  // Opened for writing only to take the writers' locks; nothing is written.
  if (!file.Open(path, recordSize, &error) && !file.OpenReadOnly(path, recordSize, &error)) {
    throw CliError(path, "cannot be opened (run-time error " + std::to_string(error) + ")",
                   kExitCannotRead);
  }
  const uint64_t size = file.ByteSize();
  std::vector<uint8_t> bytes(size);
  // The count rounds up so that a partial record at the end is read too: 250 bytes in 100-byte
  // records gives 3 records, and the last read takes the remaining 50 bytes.
  const uint32_t records = static_cast<uint32_t>((size + recordSize - 1) / recordSize);
  for (uint32_t n = 0; n < records; ++n) {
    // A file only readable to us cannot be locked (Failed): it is read without the lock.
    const LockOutcome lock = file.LockRecord(n, lockWaitMs);
    // Only a timeout aborts the backup; Failed falls through and the record is read without a
    // lock.
    if (lock == LockOutcome::TimedOut) {
      throw CliError(path, "record " + std::to_string(n) + " stayed locked by another program",
                     kExitCannotRead);
    }
    const size_t at = static_cast<size_t>(n) * recordSize;
    const size_t length = std::min<size_t>(recordSize, bytes.size() - at);
    const auto got = file.ReadPart(n, std::span<uint8_t>(bytes).subspan(at, length));
    // Each lock is released right after its own read, so at most one record is held locked at a
    // time.
    if (lock == LockOutcome::Locked) file.UnlockRecord(n);
    if (!got || *got != length) throw CliError(path, "cannot be read whole", kExitCannotRead);
  }
  return bytes;
}

// Writes the bytes, then reads the file back whole and compares it byte for byte. A failed write
// and a mismatch both throw with kExitCannotRead.
void WriteCopy(const fs::path& target, const std::vector<uint8_t>& bytes) {
  {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // close() flushes, so a failed flush also leaves the stream false before the check below.
    out.close();
    if (!out) throw CliError(target.string(), "cannot be written", kExitCannotRead);
  }
  // The read-back opens the file again after the writing stream has closed, so it sees what
  // reached the file.
  std::ifstream in(target, std::ios::binary);
  const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), {});
  if (back != bytes) {
    throw CliError(target.string(), "the copy does not read back as the original", kExitCannotRead);
  }
}

// Keeps the digits of the first 19 characters, which are the date and the time without the offset,
// and turns the T into a dash.
std::string Stamp() {
  std::string iso = IsoLocalNow();  // 2026-03-04T17:05:09+01:00
  std::string stamp;
  for (char c : iso.substr(0, 19)) {
    if (c >= '0' && c <= '9') stamp += c;
    if (c == 'T') stamp += '-';
  }
  return stamp;  // 20260304-170509
}

// All three must hold: a real directory that is not a symlink, a name starting with the prefix,
// and the marker file inside. A filesystem error counts as false.
bool IsOwnBackup(const fs::directory_entry& entry) {
  std::error_code ec;
  const std::string name = entry.path().filename().string();
  return entry.is_directory(ec) && !entry.is_symlink(ec) && name.rfind(kBackupPrefix, 0) == 0 &&
         fs::is_regular_file(entry.path() / kMarkerName, ec);
}

void RemoveOldBackups(const fs::path& parent, int keep, CliContext& context) {
  std::vector<fs::path> own;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(parent, ec)) {
    if (IsOwnBackup(entry)) own.push_back(entry.path());
  }
  // The time stamp in the name sorts oldest first.
  std::sort(own.begin(), own.end());
  // The limit is checked by adding keep rather than subtracting it, so fewer backups than keep
  // removes nothing. With keep 3 and 5 backups, k takes 0 and 1 and the two oldest go.
  for (size_t k = 0; k + static_cast<size_t>(keep) < own.size(); ++k) {
    fs::remove_all(own[k], ec);
    if (ec) {
      context.Err << "vuvivuda: " << own[k].string() << ": cannot be removed: " << ec.message()
                  << '\n';
    } else {
      context.Out << "removed " << own[k].string() << '\n';
    }
  }
}

}  // namespace

int BackupFiles(CliContext& context, const BackupOptions& options) {
  const std::string dir = SystemDirOf(context);
  // Without DIR, the backup goes two parent_path steps above the system directory.
  const fs::path parent = options.Dir.empty() ? fs::path(dir).parent_path().parent_path()
                                              : fs::absolute(fs::path(options.Dir));
  if (!fs::exists(ResolvePath(dir, "USERS.BBS"))) {
    throw CliError(ResolvePath(dir, "USERS.BBS"), "not found", kExitCannotRead);
  }
  std::error_code ec;
  // A failure here is not reported on its own; it shows when create_directory below fails.
  fs::create_directories(parent, ec);
  fs::path target = parent / (kBackupPrefix + Stamp());
  for (int k = 2; fs::exists(target, ec); ++k) {
    target = parent / (kBackupPrefix + Stamp() + "-" + std::to_string(k));
  }
  // create_directory also returns false for a directory that appeared since the check above, and
  // that throws.
  if (!fs::create_directory(target, ec)) {
    throw CliError(target.string(), "cannot be made: " + ec.message(), kExitCannotRead);
  }
  const BackedUpFile files[] = {{"USERS.BBS", UserRecord::kSize},
                                {"WUSERS.BBS", ExtraUserRecord::kSize},
                                {"LASTREAD.BBS", LastReadRecord::kSize},
                                {"NAMEIDX.BBS", NameIndexEntry::kSize},
                                {"SYSINFO.BBS", SystemInfo::kSize}};
  for (const BackedUpFile& file : files) {
    const std::string path = ResolvePath(dir, file.Name);
    // Only USERS.BBS is required; any other file that is missing is skipped without a message.
    if (!fs::exists(path, ec)) continue;
    const std::vector<uint8_t> bytes = ReadLocked(path, file.RecordSize, context.LockWaitMs);
    WriteCopy(target / file.Name, bytes);
    context.Out << file.Name << ": " << bytes.size() << " bytes\n";
  }
  const std::string journalPath = ResolvePath(dir, kJournalName);
  int error = 0;
  // An empty result with error still 0 means there is no journal, and it is skipped.
  if (const std::optional<std::string> journal = ReadSharedLog(journalPath, error)) {
    WriteCopy(target / kJournalName, std::vector<uint8_t>(journal->begin(), journal->end()));
    context.Out << kJournalName << ": " << journal->size() << " bytes\n";
  } else if (error != 0) {
    throw CliError(journalPath, "cannot be read: " + ErrnoText(error), kExitCannotRead);
  }
  const std::string marker = "Made by vuvivuda backup from " + dir + "\n";
  // The marker is written last, so a backup that stopped earlier lacks it, and --keep never
  // removes that directory.
  WriteCopy(target / kMarkerName, std::vector<uint8_t>(marker.begin(), marker.end()));
  context.Out << "backup in " << target.string() << '\n';
  // Pruning runs after the new backup is complete, so the new backup counts among those kept.
  if (options.Keep > 0) RemoveOldBackups(parent, options.Keep, context);
  return kExitOk;
}

}  // namespace vuvi::cli
