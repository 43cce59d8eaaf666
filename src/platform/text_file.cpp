#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/io.h"
#include "platform/record_file.h"

namespace vuvi {

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

void SetError(int* error, int value) {
  if (error != nullptr) *error = value;
}

// Opens path with flags; a descriptor that is no regular file is closed again and refused as
// access denied (and irregular set). Returns the descriptor or -1 with the error number set.
int OpenRegularFile(const std::string& path, int flags, int* error, bool* irregular = nullptr) {
  // Non-blocking, so that a pipe of that name cannot hold the editor at the open.
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetError(error, ErrorNumberFromErrno(errno));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetError(error, kErrAccessDenied);
    if (irregular != nullptr) *irregular = true;
    return -1;
  }
  SetError(error, 0);
  return fd;
}

}  // namespace

TextFileReader::~TextFileReader() {
  Close();
}

bool TextFileReader::Open(const std::string& path, int* error) {
  Close();
  fd_ = OpenRegularFile(path, O_RDONLY, error);
  if (fd_ < 0) return false;
  path_ = path;
  buffer_.resize(kTextBufferSize);
  pos_ = end_ = 0;
  return true;
}

uint64_t TextFileReader::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

void TextFileReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  pos_ = end_ = 0;
}

bool TextFileReader::Fill() {
  if (pos_ < end_) return true;
  if (fd_ < 0) return false;
  int err = 0;
  const size_t got = ReadAll(fd_, buffer_.data(), buffer_.size(), -1, err);
  if (err != 0) throw RunTimeError(kErrDiskRead, "read", path_);
  pos_ = 0;
  end_ = got;
  return got > 0;
}

int TextFileReader::Next() {
  if (!Fill()) return -1;
  return buffer_[pos_++];
}

int TextFileReader::Peek() {
  if (!Fill()) return -1;
  return buffer_[pos_];
}

bool TextFileReader::AtEnd() {
  return !Fill();
}

std::string TextFileReader::ReadLine() {
  std::string line;
  for (;;) {
    const int c = Next();
    if (c < 0 || c == kLf) break;
    if (c == kCr) {
      if (Peek() == kLf) Next();
      break;
    }
    if (line.size() < kMaxTextLine) line += static_cast<char>(c);
  }
  return line;
}

TextFileAppender::~TextFileAppender() {
  Close();
}

bool TextFileAppender::OpenWith(const std::string& path, int flags, int* error) {
  Close();
  // Read access as well when it is granted, to see whether the last line is ended.
  int failure = 0;
  bool irregular = false;
  flags |= O_APPEND | O_NOFOLLOW;
  fd_ = OpenRegularFile(path, O_RDWR | flags, &failure, &irregular);
  readable_ = fd_ >= 0;
  // A list the sysop may only write to is appended to without reading; a pipe or directory is
  // refused as it stands (a write-only open of a pipe would fail for want of a reader instead).
  if (fd_ < 0 && (flags & O_CREAT) == 0 && failure == kErrAccessDenied && !irregular) {
    fd_ = OpenRegularFile(path, O_WRONLY | flags, &failure);
  }
  if (fd_ < 0) {
    // O_NOFOLLOW refuses a link at the path with ELOOP; told apart here from the rest.
    struct stat st {};
    link_ = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  SetError(error, failure);
  return fd_ >= 0;
}

bool TextFileAppender::OpenExisting(const std::string& path, int* error) {
  return OpenWith(path, 0, error);
}

bool TextFileAppender::CreateNew(const std::string& path, int* error) {
  return OpenWith(path, O_CREAT | O_EXCL, error);
}

void TextFileAppender::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  readable_ = false;
  link_ = false;
}

bool TextFileAppender::LastLineUnended() const {
  if (!readable_) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size == 0) return false;
  uint8_t last = 0;
  int err = 0;
  if (ReadAll(fd_, &last, 1, st.st_size - 1, err) != 1) return false;
  return last != kLf && last != kCr;
}

bool TextFileAppender::AppendLine(std::string_view line, int* error) {
  if (fd_ < 0) {
    SetError(error, kErrFileNotOpen);
    return false;
  }
  std::string bytes;
  if (LastLineUnended()) bytes += "\r\n";
  bytes += line;
  bytes += "\r\n";
  int err = 0;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  struct stat before {};
  const bool sized = ::fstat(fd_, &before) == 0;
  // One write: with O_APPEND a line the BBS appends at the same time cannot land inside ours.
  const size_t written = WriteAll(fd_, data, bytes.size(), -1, err);
  if (written != bytes.size()) {
    // Half a line would join the next line anyone appends: the part written is cut away again
    // when nothing was appended behind it.
    struct stat now {};
    if (written > 0 && sized && ::fstat(fd_, &now) == 0 &&
        now.st_size == before.st_size + static_cast<off_t>(written)) {
      while (::ftruncate(fd_, before.st_size) != 0 && errno == EINTR) {
      }
    }
    SetError(error, WriteErrorNumber(err == 0 ? ENOSPC : err));
    return false;
  }
  SetError(error, 0);
  return true;
}

}  // namespace vuvi
