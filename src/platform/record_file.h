#pragma once
// Files of fixed-size records, shared with the BBS: opened read-write without locks, read and
// written one whole record at a time at record number x record size (pread/pwrite).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vuvi {

// Finds name in dir case-insensitively (USERS.BBS finds users.bbs). Returns dir + the name as
// it exists on disk, or dir + name as spelled when no such file exists. dir ends in '/' or is
// empty (current directory).
std::string ResolvePath(const std::string& dir, const std::string& name);

// The run-time error number (errors.h) that stands for an errno value of a file operation.
int ErrorNumberFromErrno(int err);
// The same for a call that changes a file (write, truncate): a failure without a number of
// its own is the disk write error 101, not the read error 100.
int WriteErrorNumber(int err);

// Whether the file a RecordFile holds open is still the one its path names.
enum class FileIdentity {
  Same,      // the path names the open file
  Replaced,  // the path names another file now (renamed over, recreated)
  Gone,      // nothing is at the path, or the open file was unlinked
};

// The outcome of waiting for a record's range lock.
enum class LockOutcome {
  Locked,    // the range is ours until Unlock
  TimedOut,  // another program held it for the whole wait
  Failed,    // the file system refused locks (e.g. some network mounts)
};

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // Opens an existing file read-write (no locks). On failure returns false and sets error to
  // the run-time error number (2 not found, 3 path not found, 5 access denied, ...).
  bool Open(const std::string& path, uint32_t recordSize, int* error = nullptr);
  // Opens an existing file for reading only (configuration the editor never writes). The open
  // does not wait on a pipe or device of that name; IsRegular tells such a file apart.
  bool OpenReadOnly(const std::string& path, uint32_t recordSize, int* error = nullptr);
  // Opens the file read-write, creating it empty when it does not exist; never truncates.
  bool OpenOrCreate(const std::string& path, uint32_t recordSize, int* error = nullptr);
  // Creates the file empty (truncating an existing one) and opens it read-write.
  bool Create(const std::string& path, uint32_t recordSize, int* error = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  uint32_t RecordSize() const { return record_size_; }
  // True when the open file is a regular file (not a directory, pipe or device).
  bool IsRegular() const;

  // Number of whole records (size div record size). Throws RunTimeError when the size cannot
  // be taken.
  uint32_t Count() const;
  // False when record n lies past the end of a regular file (one that shrank under us); a
  // device has no end to check.
  bool Holds(uint32_t n) const;
  // Cuts the file to size bytes; a failure throws RunTimeError.
  void TruncateTo(uint64_t size);
  // The same without throwing, for undoing a change on the way out of a failure.
  bool TryTruncateTo(uint64_t size);
  // The file's size in bytes, a trailing partial record included. Throws like Count.
  uint64_t ByteSize() const;
  // Reads record n whole (out.size() bytes at n x record size); false when it cannot deliver
  // the whole record (past the end, short). Bytes of a short read are left in out.
  bool Read(uint32_t n, std::span<uint8_t> out) const;
  // Reads what the file holds of record n into out, up to out.size() bytes: the number of
  // bytes read (fewer at the end of the file), or nullopt when the read itself failed.
  std::optional<size_t> ReadPart(uint32_t n, std::span<uint8_t> out) const;
  // Writes record n whole; false on failure (errno kept in LastError()). A write that stops
  // part way puts the bytes it covered back as they were (and cuts away what it appended), so
  // the file holds the old record or the new one, never a mix.
  bool TryWrite(uint32_t n, std::span<const uint8_t> data);
  // Writes record n whole; a failure throws RunTimeError(WriteErrorNumber(errno), "write",
  // path): 101 for a full disk or an I/O error.
  void Write(uint32_t n, std::span<const uint8_t> data);
  int LastError() const { return last_error_; }

  // Compares the open file with what its path names now.
  FileIdentity Identity() const;
  // Opens the file its path names now in place of the open one, with the same mode.
  bool Reopen(int* error = nullptr);
  // Makes sure the open file is the one its path names: reopens a replaced file. False when
  // nothing is at the path any more (then nothing should be written).
  bool FollowPath();

  // Takes an advisory write lock on record n's byte range, shared with every lock-aware
  // program on the file, waiting at most waitMs for another holder to let go.
  LockOutcome LockRecord(uint32_t n, int waitMs);
  void UnlockRecord(uint32_t n);

 private:
  bool OpenWithFlags(const std::string& path, uint32_t recordSize, int flags, int* error);

  int fd_ = -1;
  int open_flags_ = 0;
  uint32_t record_size_ = 1;
  std::string path_;
  int last_error_ = 0;
};

}  // namespace vuvi
