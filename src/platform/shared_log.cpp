#include "platform/shared_log.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/io.h"

namespace vuvi {
namespace {

class FileLock {
 public:
  FileLock(int fd, int how) : fd_(fd) {
    while ((ok_ = flock(fd_, how) == 0) == false && errno == EINTR) {
    }
  }
  ~FileLock() {
    if (ok_) flock(fd_, LOCK_UN);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
};

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The last line of the file (without its '\n'), read backwards in blocks.
std::string LastLine(int fd, off_t size, int& err) {
  std::string tail;
  constexpr off_t kBlock = 4096;
  off_t end = size;
  // A trailing '\n' ends the last line; it is not part of it.
  while (end > 0) {
    const off_t start = end > kBlock ? end - kBlock : 0;
    std::vector<uint8_t> block(static_cast<size_t>(end - start));
    const size_t got = ReadAll(fd, block.data(), block.size(), start, err);
    if (err != 0 || got != block.size()) {
      if (err == 0) err = EIO;
      return "";
    }
    tail.insert(tail.begin(), block.begin(), block.end());
    const size_t from = tail.size() > 1 ? tail.size() - 2 : 0;
    const size_t newline = tail.rfind('\n', from);
    if (newline != std::string::npos && newline + 1 < tail.size()) {
      tail.erase(0, newline + 1);
      break;
    }
    end = start;
  }
  if (!tail.empty() && tail.back() == '\n') tail.pop_back();
  return tail;
}

}  // namespace

SharedLog::~SharedLog() {
  Close();
}

void SharedLog::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  known_ = false;
  known_last_.clear();
  known_size_ = 0;
}

int SharedLog::Open(const std::string& path, unsigned mode) {
  fd_ = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
             static_cast<mode_t>(mode));
  if (fd_ < 0) return errno;
  struct stat st {};
  const int err = fstat(fd_, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (err != 0) {
    Close();
    return err;
  }
  path_ = path;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return 0;
}

SharedLog::Outcome SharedLog::AppendLocked(const std::string& path, const LineMaker& makeLine,
                                           int& err) {
  const FileLock lock(fd_, LOCK_EX);
  if (!lock.Ok()) {
    err = errno;
    return Outcome::Failed;
  }
  // The path must still name the open file (the journal may have been moved away or replaced);
  // the file is held open, so its inode number cannot have been given to another file.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    err = errno;
    return err == ENOENT ? Outcome::Stale : Outcome::Failed;
  }
  if (st.st_dev != device_ || st.st_ino != inode_) return Outcome::Stale;
  const auto size = static_cast<uint64_t>(st.st_size);
  line_.clear();
  std::string last;
  const bool known = known_ && size == known_size_;
  if (!known && size > 0) {
    last = LastLine(fd_, st.st_size, err);
    if (err != 0) return Outcome::Failed;
    // A last line without its end (a writer that died mid-line) is closed first, so the new
    // line stands on its own.
    char end = '\n';
    if (pread(fd_, &end, 1, st.st_size - 1) != 1) {
      err = errno ? errno : EIO;
      return Outcome::Failed;
    }
    if (end != '\n') line_ += '\n';
  }
  const size_t start = line_.size();
  makeLine(known ? std::string_view(known_last_) : std::string_view(last), line_);
  line_ += '\n';
  ssize_t wrote = 0;
  while ((wrote = write(fd_, line_.data(), line_.size())) < 0 && errno == EINTR) {
  }
  if (wrote != static_cast<ssize_t>(line_.size())) {
    err = wrote < 0 ? errno : ENOSPC;
    if (wrote > 0 && ftruncate(fd_, st.st_size) != 0) {
      // The partial line stays; the next append closes it first.
    }
    return Outcome::Failed;
  }
  known_ = true;
  known_size_ = size + line_.size();
  // The line as it stands in the file, without the '\n' around it; the old text's memory
  // serves the next line.
  line_.pop_back();
  if (start > 0) line_.erase(0, start);
  known_last_.swap(line_);
  return Outcome::Written;
}

int SharedLog::Append(const std::string& path, unsigned mode, const LineMaker& makeLine) {
  if (fd_ >= 0 && path != path_) Close();
  int err = 0;
  // Each stale try finds another file at the path than the one open, and opens that one; a
  // path that keeps being replaced gives up after a few.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (fd_ < 0 && (err = Open(path, mode)) != 0) return err;
    err = 0;
    switch (AppendLocked(path, makeLine, err)) {
      case Outcome::Written:
        return 0;
      case Outcome::Failed:
        Close();
        return err;
      case Outcome::Stale:
        Close();
        break;
    }
  }
  return err != 0 ? err : ESTALE;
}

int CheckSharedLog(const std::string& path) {
  const Descriptor fd(open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW));
  if (fd.Get() < 0 && errno == ENOENT) {
    // Not there yet: the directory must take a new file.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return access(dir.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
  }
  if (fd.Get() < 0) return errno;
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0) return errno;
  return S_ISREG(st.st_mode) ? 0 : EINVAL;
}

std::optional<std::string> ReadSharedLog(const std::string& path, int& err) {
  err = 0;
  const Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (errno != ENOENT) err = errno;
    return std::nullopt;
  }
  const FileLock lock(fd.Get(), LOCK_SH);
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0) {
    err = errno;
    return std::nullopt;
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  const size_t got =
      ReadAll(fd.Get(), reinterpret_cast<uint8_t*>(text.data()), text.size(), 0, err);
  if (err != 0) return std::nullopt;
  text.resize(got);
  return text;
}

unsigned FileModeOr(const std::string& path, unsigned fallback) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return fallback;
  return static_cast<unsigned>(st.st_mode & 0777);
}

std::string LoginAtHost() {
  std::string login;
  if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr) {
    login = pw->pw_name;
  } else {
    login = std::to_string(geteuid());
  }
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "localhost");
  return login + "@" + host;
}

std::string ErrnoText(int err) {
  return std::strerror(err);
}

}  // namespace vuvi
