/*
 * Reads a BBS directory's user files into UserFiles and opens the handles that write them.
 * ReadUserFiles resolves the system directory, reads USERS.BBS and WUSERS.BBS whole and splits
 * them into fixed-size records, and only sizes LASTREAD.BBS, and NAMEIDX.BBS unless asked to read
 * it. The writing helpers turn open and write failures into CliError, or into warnings on stderr.
 * ExtraInRange, LinkedExtra and FindUser look users up in the records already read.
 */
#include "cli/user_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>

#include "data/link_check.h"
#include "data/user_store.h"
#include "input/value_format.h"
#include "platform/errors.h"
#include "platform/shared_log.h"
#include "platform/text.h"

namespace vuvi::cli {
namespace {

std::string ErrorText(int error) {
  switch (error) {
    case kErrFileNotFound:
      return "no such file";
    case kErrPathNotFound:
      return "no such directory";
    case kErrAccessDenied:
      return "permission denied";
    default:
      // Other error codes are shown by their number.
      return "run-time error " + std::to_string(error);
  }
}

// The whole file, or nothing when it does not exist.
std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path, FileSize& size) {
  std::error_code ignored;
  // Checked before opening, so a directory gets its own message instead of an open error code.
  if (std::filesystem::is_directory(path, ignored)) {
    throw CliError(path, "is a directory, not a file", kExitCannotRead);
  }
  RecordFile file;
  int error = 0;
  // Opened with a record size of 1, so Count() sizes a byte buffer and Read(0, bytes) fills the
  // whole file.
  if (!file.OpenReadOnly(path, 1, &error)) {
    // Only a missing file returns nothing, and size is then left as the caller had it; every other
    // failure throws.
    if (error == kErrFileNotFound) return std::nullopt;
    throw CliError(path, ErrorText(error), kExitCannotRead);
  }
  std::vector<uint8_t> bytes(file.Count());
  if (!file.Read(0, bytes)) throw CliError(path, "cannot be read", kExitCannotRead);
  size = {true, bytes.size()};
  return bytes;
}

FileSize SizeOf(const std::string& path) {
  std::error_code error;
  // A directory is marked as such and does not count as existing; any other error, missing file
  // included, gives a default FileSize of 0 bytes.
  if (std::filesystem::is_directory(path, error)) return {false, 0, true};
  const auto bytes = std::filesystem::file_size(path, error);
  if (error) return {};
  return {true, bytes};
}

template <typename Record>
std::vector<Record> SplitRecords(const std::vector<uint8_t>& bytes, uint32_t limit) {
  // A trailing partial record is dropped: 1000 bytes at 300 bytes a record give 3 records, and
  // limit caps the count after that.
  const size_t count = std::min<size_t>(bytes.size() / Record::kSize, limit);
  std::vector<Record> records(count);
  for (size_t i = 0; i < count; ++i) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * Record::kSize), Record::kSize,
                records[i].Bytes.begin());
  }
  return records;
}

}  // namespace

std::string SystemDirOf(const CliContext& context) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // An empty WREN means the current directory, and a relative one is taken against it; errors from
  // current_path are ignored.
  fs::path path = context.Wren.empty() ? fs::current_path(ignored) : fs::path(context.Wren);
  if (path.is_relative()) path = fs::current_path(ignored) / path;
  std::string text = path.lexically_normal().string();
  // Ending in '/' lets file names be appended; an empty result becomes "/".
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

UserFiles ReadUserFiles(const CliContext& context, bool withNameIndex) {
  UserFiles files;
  files.SystemDir = SystemDirOf(context);
  const std::string usersPath = ResolvePath(files.SystemDir, "USERS.BBS");
  const auto users = ReadWhole(usersPath, files.UsersSize);
  if (!users) throw CliError(usersPath, "no such file", kExitCannotRead);
  // Users stops at kMaxUsers, while WUSERS.BBS below is read without a cap.
  files.Users = SplitRecords<UserRecord>(*users, kMaxUsers);
  // A missing WUSERS.BBS leaves Extras empty.
  if (const auto extras = ReadWhole(ResolvePath(files.SystemDir, "WUSERS.BBS"), files.ExtrasSize)) {
    files.Extras = SplitRecords<ExtraUserRecord>(*extras, UINT32_MAX);
  }
  files.LastReadSize = SizeOf(ResolvePath(files.SystemDir, "LASTREAD.BBS"));
  if (withNameIndex) {
    if (auto index = ReadWhole(ResolvePath(files.SystemDir, "NAMEIDX.BBS"), files.NameIndexSize)) {
      files.NameIndex = std::move(*index);
    }
  } else {
    files.NameIndexSize = SizeOf(ResolvePath(files.SystemDir, "NAMEIDX.BBS"));
  }
  return files;
}

void WarnUnreachableUsers(const CliContext& context, const UserFiles& files) {
  // Uses the file's size, because Users was capped when it was read.
  const uint64_t records = files.UsersSize.Bytes / UserRecord::kSize;
  if (records > kMaxUsers) {
    context.Err << "vuvivuda: warning: USERS.BBS holds " << records
                << " records; only the first 65,535 can be reached\n";
  }
}

void ThrowIfRefused(const StoreWrite& write, const std::string& path) {
  const std::string record = "record " + std::to_string(write.Record);
  switch (write.Write.Refusal) {
    case WriteRefusal::None:
      return;
    case WriteRefusal::FileGone:
      throw CliError(path, "no longer there; nothing more was written", kExitCannotRead);
    case WriteRefusal::RecordMissing:
      throw CliError(path, record + " is no longer in the file; nothing more was written",
                     kExitCannotRead);
    case WriteRefusal::RecordMoved:
      throw CliError(path,
                     record +
                         " holds another user now (the file was packed or renumbered); "
                         "nothing more was written",
                     kExitCannotRead);
    case WriteRefusal::LockTimedOut:
      throw CliError(path, record + " stayed locked by another program; nothing more was written",
                     kExitCannotRead);
  }
}

UserStore OpenStore(const UserFiles& files, const CliContext& context, bool users, bool extras) {
  UserStore store;
  store.SystemDir = files.SystemDir;
  store.LockWaitMs = context.LockWaitMs;
  if (users) store.UsersFile = OpenForWriting(files, "USERS.BBS", UserRecord::kSize);
  if (extras) store.ExtraFile = OpenForWriting(files, "WUSERS.BBS", ExtraUserRecord::kSize);
  store.Actor = context.Actor;
  // The journal is checked only when something will be written.
  if (!context.NoJournal && (users || extras)) {
    store.Journal = JournalFor(files.SystemDir, ResolvePath(files.SystemDir, "USERS.BBS"));
    // Checked before any record is written, so a journal that cannot be written refuses the whole
    // run up front.
    if (const int err = store.Journal.Check(); err != 0) {
      throw CliError(store.Journal.Path,
                     "the change journal cannot be written (" + ErrnoText(err) +
                         "); nothing was written (--no-journal writes without it)",
                     kExitCannotRead);
    }
  }
  return store;
}

void WarnJournalFailure(UserStore& store, CliContext& context) {
  if (!store.JournalFailure) return;
  context.Err << "vuvivuda: the change journal could not be written: " << *store.JournalFailure
              << "; the records were written\n";
  // Reset so that a second call does not warn again about the same failure.
  store.JournalFailure.reset();
}

RecordFile OpenForWriting(const UserFiles& files, const std::string& name, uint32_t recordSize) {
  RecordFile file;
  const std::string path = ResolvePath(files.SystemDir, name);
  int error = 0;
  if (!file.Open(path, recordSize, &error)) {
    throw CliError(path, "cannot be opened for writing: " + ErrorText(error), kExitCannotRead);
  }
  return file;
}

const ExtraUserRecord* ExtraInRange(const UserFiles& files, uint32_t n) {
  // ExtraIndex is signed, so ClassifyExtraIndex decides whether it names a record of the extras
  // read.
  const int16_t index = files.Users[n].ExtraIndex();
  if (ClassifyExtraIndex(index, static_cast<uint32_t>(files.Extras.size())) !=
      ExtraIndexKind::InRange) {
    return nullptr;
  }
  return &files.Extras[static_cast<size_t>(index)];
}

const ExtraUserRecord* LinkedExtra(const UserFiles& files, uint32_t n) {
  const ExtraUserRecord* extra = ExtraInRange(files, n);
  // Beyond being in range, the link must hold both ways for user number n.
  if (extra && LinkHolds(files.Users[n], static_cast<uint16_t>(n), *extra)) return extra;
  return nullptr;
}

std::optional<uint32_t> FindUser(const UserFiles& files, const std::string& cp437Text) {
  // Text made only of digits is a record number; a number out of range gives nullopt without
  // falling back to a name search, so a name made only of digits cannot be found by name.
  const bool digits =
      !cp437Text.empty() && cp437Text.find_first_not_of("0123456789") == std::string::npos;
  if (digits) {
    const auto number = ReadNumber(cp437Text);
    if (number && static_cast<uint32_t>(*number) < files.Users.size()) {
      return static_cast<uint32_t>(*number);
    }
    return std::nullopt;
  }
  const std::string wanted = UpperCase(cp437Text);
  // Names are compared after UpperCase, and among equal names the lowest record number wins.
  for (uint32_t n = 0; n < files.Users.size(); ++n) {
    if (UpperCase(files.Users[n].NameView()) == wanted) return n;
  }
  return std::nullopt;
}

}  // namespace vuvi::cli
