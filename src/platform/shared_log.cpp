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

namespace {

// Appends under the lock on an open descriptor; lastLine is read from the file unless the
// caller knows it for this size. On success size is the file's size after the line.
int AppendLocked(int fd, const std::function<std::string(std::string_view lastLine)>& makeLine,
                 const std::function<const std::string*(uint64_t size)>& known, uint64_t& size,
                 std::string& written) {
  const FileLock lock(fd, LOCK_EX);
  if (!lock.Ok()) return errno;
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  int err = 0;
  const std::string* last = known(static_cast<uint64_t>(st.st_size));
  std::string line = last != nullptr ? makeLine(*last) : makeLine(LastLine(fd, st.st_size, err));
  if (err != 0) return err;
  // A last line without its end (a writer that died mid-line) is closed first, so the new
  // line stands on its own.
  if (st.st_size > 0 && last == nullptr) {
    char end = '\n';
    if (pread(fd, &end, 1, st.st_size - 1) != 1) return errno ? errno : EIO;
    if (end != '\n') line.insert(line.begin(), '\n');
  }
  written = line;
  line += '\n';
  const ssize_t wrote = write(fd, line.data(), line.size());
  if (wrote == static_cast<ssize_t>(line.size())) {
    size = static_cast<uint64_t>(st.st_size) + line.size();
    return 0;
  }
  err = wrote < 0 ? errno : ENOSPC;
  if (wrote > 0 && ftruncate(fd, st.st_size) != 0) {
    // The partial line stays; the next append closes it first.
  }
  return err;
}

int OpenLog(const std::string& path, unsigned mode) {
  return open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
              static_cast<mode_t>(mode));
}

}  // namespace

SharedLog::~SharedLog() {
  Close();
}

void SharedLog::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  known_last_.clear();
  known_size_ = 0;
}

int SharedLog::Append(const std::string& path, unsigned mode,
                      const std::function<std::string(std::string_view lastLine)>& makeLine) {
  // The open file must still be the one the path names (the journal may have been moved away).
  struct stat named {
  }, open{};
  if (fd_ >= 0 && (path != path_ || stat(path.c_str(), &named) != 0 || fstat(fd_, &open) != 0 ||
                   named.st_ino != open.st_ino || named.st_dev != open.st_dev)) {
    Close();
  }
  if (fd_ < 0) {
    fd_ = OpenLog(path, mode);
    if (fd_ < 0) return errno;
    path_ = path;
  }
  uint64_t size = 0;
  std::string written;
  const int err = AppendLocked(
      fd_, makeLine,
      [this](uint64_t now) {
        return now == known_size_ && !known_last_.empty() ? &known_last_ : nullptr;
      },
      size, written);
  if (err != 0) {
    Close();
    return err;
  }
  known_size_ = size;
  // The line as it stands in the file, without a '\n' put before it.
  known_last_ = !written.empty() && written.front() == '\n' ? written.substr(1) : written;
  return 0;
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
