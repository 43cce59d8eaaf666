#include "platform/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/io.h"
#include "platform/text.h"

namespace vuvi {

namespace {

bool SameNameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || UpCaseAscii(a[i]) != UpCaseAscii(b[i])) return false;
  }
  return b[i] == '\0';
}

// The directory part of path (up to and including its last '/'), "." when there is none.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ENOENT means "file not found" when the directory exists and "path not found" when it
// does not, as the record files' users expect from DOS.
int OpenErrorNumber(int err, const std::string& path) {
  if (err == ENOENT) {
    struct stat st {};
    std::string dir = DirectoryOf(path);
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
    return kErrFileNotFound;
  }
  return ErrorNumberFromErrno(err);
}

// open(2), retried when a signal interrupts it.
int OpenRetrying(const std::string& path, int flags) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

int ErrorNumberFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return kErrAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return kErrDiskWrite;
    case EBADF:
      return kErrFileNotOpen;
    default:
      return kErrDiskRead;
  }
}

int WriteErrorNumber(int err) {
  const int number = ErrorNumberFromErrno(err);
  return number == kErrDiskRead ? kErrDiskWrite : number;
}

std::string ResolvePath(const std::string& dir, const std::string& name) {
  // A name with a directory part is looked up in that directory; only the last component
  // is matched without regard to case.
  std::string searchDir = dir;
  std::string leaf = name;
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) {
    searchDir = (!name.empty() && name[0] == '/') ? std::string() : dir;
    searchDir += name.substr(0, slash + 1);
    leaf = name.substr(slash + 1);
  }
  if (leaf.empty() || leaf == "." || leaf == "..") return searchDir + leaf;

  DIR* d = ::opendir(searchDir.empty() ? "." : searchDir.c_str());
  if (d == nullptr) return searchDir + leaf;
  // An exact match wins; among several case variants the first in byte order is taken so
  // that the choice does not depend on the directory's order.
  std::string best;
  bool exact = false;
  while (dirent* entry = ::readdir(d)) {
    if (!SameNameIgnoringCase(leaf, entry->d_name)) continue;
    if (leaf == entry->d_name) {
      exact = true;
      break;
    }
    if (best.empty() || best > entry->d_name) best = entry->d_name;
  }
  ::closedir(d);
  if (exact || best.empty()) return searchDir + leaf;
  return searchDir + best;
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      open_flags_(other.open_flags_),
      record_size_(other.record_size_),
      path_(std::move(other.path_)),
      last_error_(other.last_error_) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    open_flags_ = other.open_flags_;
    record_size_ = other.record_size_;
    path_ = std::move(other.path_);
    last_error_ = other.last_error_;
  }
  return *this;
}

RecordFile::~RecordFile() {
  Close();
}

bool RecordFile::Open(const std::string& path, uint32_t recordSize, int* error) {
  return OpenWithFlags(path, recordSize, O_RDWR, error);
}

bool RecordFile::OpenReadOnly(const std::string& path, uint32_t recordSize, int* error) {
  return OpenWithFlags(path, recordSize, O_RDONLY | O_NONBLOCK, error);
}

bool RecordFile::OpenOrCreate(const std::string& path, uint32_t recordSize, int* error) {
  return OpenWithFlags(path, recordSize, O_RDWR | O_CREAT, error);
}

bool RecordFile::Create(const std::string& path, uint32_t recordSize, int* error) {
  return OpenWithFlags(path, recordSize, O_RDWR | O_CREAT | O_TRUNC, error);
}

bool RecordFile::OpenWithFlags(const std::string& path, uint32_t recordSize, int flags,
                               int* error) {
  Close();
  const int fd = OpenRetrying(path, flags | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    last_error_ = errno;
    if (error != nullptr) *error = OpenErrorNumber(last_error_, path);
    return false;
  }
  fd_ = fd;
  // A reopen must never truncate or create what stands at the path by then.
  open_flags_ = flags & ~(O_CREAT | O_TRUNC);
  record_size_ = recordSize == 0 ? 1 : recordSize;
  path_ = path;
  last_error_ = 0;
  if (error != nullptr) *error = 0;
  return true;
}

void RecordFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RecordFile::IsRegular() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

uint64_t RecordFile::ByteSize() const {
  if (fd_ < 0) throw RunTimeError(kErrFileNotOpen, "size", path_);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw RunTimeError(ErrorNumberFromErrno(errno), "size", path_);
  return static_cast<uint64_t>(st.st_size);
}

uint32_t RecordFile::Count() const {
  uint64_t records = ByteSize() / record_size_;
  return records > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(records);
}

bool RecordFile::Holds(uint32_t n) const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;
  return static_cast<uint64_t>(n) < static_cast<uint64_t>(st.st_size) / record_size_;
}

void RecordFile::TruncateTo(uint64_t size) {
  if (fd_ < 0) throw RunTimeError(kErrFileNotOpen, "truncate", path_);
  while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) throw RunTimeError(WriteErrorNumber(errno), "truncate", path_);
  }
}

std::optional<size_t> RecordFile::ReadPart(uint32_t n, std::span<uint8_t> out) const {
  if (fd_ < 0) return std::nullopt;
  int err = 0;
  const off_t offset = static_cast<off_t>(n) * record_size_;
  const size_t got = ReadAll(fd_, out.data(), out.size(), offset, err);
  if (err != 0) return std::nullopt;
  return got;
}

bool RecordFile::TryTruncateTo(uint64_t size) {
  if (fd_ < 0) return false;
  while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool RecordFile::Read(uint32_t n, std::span<uint8_t> out) const {
  if (fd_ < 0) return false;
  int err = 0;
  off_t offset = static_cast<off_t>(n) * record_size_;
  return ReadAll(fd_, out.data(), out.size(), offset, err) == out.size();
}

bool RecordFile::TryWrite(uint32_t n, std::span<const uint8_t> data) {
  if (fd_ < 0) {
    last_error_ = EBADF;
    return false;
  }
  const off_t offset = static_cast<off_t>(n) * record_size_;
  // What the write covers now, to be put back should the write stop part way (a disk that
  // fills up in the middle of a record): the file then keeps its old record, not half a new one.
  struct stat before {};
  const bool sized = ::fstat(fd_, &before) == 0;
  std::vector<uint8_t> old;
  int err = 0;
  if (sized && offset < before.st_size) {
    old.resize(std::min<size_t>(data.size(), static_cast<size_t>(before.st_size - offset)));
    old.resize(ReadAll(fd_, old.data(), old.size(), offset, err));
  }
  const size_t written = WriteAll(fd_, data.data(), data.size(), offset, err);
  if (written == data.size()) return true;
  last_error_ = err;
  if (written > 0) {
    int ignored = 0;
    WriteAll(fd_, old.data(), old.size(), offset, ignored);
    struct stat now {};
    // Only a file that ends where the broken write ended is cut back: what another program
    // appended meanwhile stays.
    if (sized && ::fstat(fd_, &now) == 0 && now.st_size > before.st_size &&
        now.st_size == offset + static_cast<off_t>(written)) {
      while (::ftruncate(fd_, before.st_size) != 0 && errno == EINTR) {
      }
    }
  }
  return false;
}

void RecordFile::Write(uint32_t n, std::span<const uint8_t> data) {
  if (fd_ < 0) throw RunTimeError(kErrFileNotOpen, "write", path_);
  if (!TryWrite(n, data)) throw RunTimeError(WriteErrorNumber(last_error_), "write", path_);
}

FileIdentity RecordFile::Identity() const {
  struct stat open {};
  if (fd_ < 0 || ::fstat(fd_, &open) != 0) return FileIdentity::Gone;
  struct stat named {};
  if (::stat(path_.c_str(), &named) != 0) return FileIdentity::Gone;
  if (open.st_dev != named.st_dev || open.st_ino != named.st_ino) return FileIdentity::Replaced;
  // The same inode with no name left is a file deleted while open.
  return open.st_nlink == 0 ? FileIdentity::Gone : FileIdentity::Same;
}

bool RecordFile::Reopen(int* error) {
  const int fd = OpenRetrying(path_, open_flags_ | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    last_error_ = errno;
    if (error != nullptr) *error = OpenErrorNumber(last_error_, path_);
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  if (error != nullptr) *error = 0;
  return true;
}

bool RecordFile::FollowPath() {
  switch (Identity()) {
    case FileIdentity::Same:
      return true;
    case FileIdentity::Replaced:
      return Reopen();
    case FileIdentity::Gone:
      break;
  }
  return false;
}

namespace {

extern "C" void OnLockTimer(int) {}

struct flock RecordRange(uint32_t n, uint32_t size, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(n) * size;
  range.l_len = size;
  return range;
}

}  // namespace

LockOutcome RecordFile::LockRecord(uint32_t n, int waitMs) {
  if (fd_ < 0) return LockOutcome::Failed;
  struct flock range = RecordRange(n, record_size_, F_WRLCK);
  if (::fcntl(fd_, F_OFD_SETLK, &range) == 0) return LockOutcome::Locked;
  if (errno != EAGAIN && errno != EACCES) return LockOutcome::Failed;
  if (waitMs <= 0) return LockOutcome::TimedOut;

  // Someone holds the range: wait for it in F_OFD_SETLKW, which a one-shot timer signal cuts
  // short after waitMs. The handler does nothing; the interrupted call reports EINTR.
  struct sigaction timer {
  }, saved{};
  timer.sa_handler = OnLockTimer;
  sigemptyset(&timer.sa_mask);
  timer.sa_flags = 0;  // no SA_RESTART: the wait must end
  ::sigaction(SIGALRM, &timer, &saved);
  itimerval limit{}, savedLimit{};
  limit.it_value.tv_sec = waitMs / 1000;
  limit.it_value.tv_usec = static_cast<suseconds_t>(waitMs % 1000) * 1000;
  ::setitimer(ITIMER_REAL, &limit, &savedLimit);
  const int result = ::fcntl(fd_, F_OFD_SETLKW, &range);
  const int err = errno;
  const itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &saved, nullptr);
  if (result == 0) return LockOutcome::Locked;
  return err == EINTR ? LockOutcome::TimedOut : LockOutcome::Failed;
}

void RecordFile::UnlockRecord(uint32_t n) {
  if (fd_ < 0) return;
  struct flock range = RecordRange(n, record_size_, F_UNLCK);
  ::fcntl(fd_, F_OFD_SETLK, &range);
}

}  // namespace vuvi
