#pragma once
// A text file of whole lines that several programs append to at once (two editors and the
// command line on one BBS): each line goes out in one write with O_APPEND while the file is
// locked, so lines never interleave and each writer sees the line written last.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vuvi {

// Appends the line makeLine writes (into line, which it finds empty; a '\n' is added) to path,
// creating the file with mode when it does not exist. The whole file is locked (flock) from
// before makeLine is called until the line is written, in one write; makeLine gets the file's
// last line ("" for an empty file). Append returns 0, or the errno that stopped it; a line
// written only in part is cut away again. The file stays open between appends: under the lock
// one lstat of the path tells whether the path still names the open file (else the file the
// path names now is opened: the journal was moved away, removed or replaced) and its size, and
// the line written last is remembered, so that it is only read back when another program
// appended since. In the steady state an append is four calls: lock, lstat, write, unlock.
class SharedLog {
 public:
  using LineMaker = std::function<void(std::string_view lastLine, std::string& line)>;

  SharedLog() = default;
  SharedLog(const SharedLog&) = delete;
  SharedLog& operator=(const SharedLog&) = delete;
  ~SharedLog();
  int Append(const std::string& path, unsigned mode, const LineMaker& makeLine);

 private:
  enum class Outcome { Written, Failed, Stale };
  int Open(const std::string& path, unsigned mode);
  Outcome AppendLocked(const std::string& path, const LineMaker& makeLine, int& err);
  void Close();
  int fd_ = -1;
  std::string path_;
  uint64_t device_ = 0, inode_ = 0;  // of the open file
  bool known_ = false;               // known_last_ is the last line while the size is known_size_
  uint64_t known_size_ = 0;          // the size after our last append
  std::string known_last_;           // the line we appended last
  std::string line_;                 // the line being written (its memory kept between appends)
};

// Whether a line could be appended to path now (the file exists and is writable, or its
// directory takes a new file): 0 or the errno that says why not. Nothing is created.
int CheckSharedLog(const std::string& path);

// The whole file read under a shared lock; nothing when it does not exist (err 0) or cannot be
// read (err set).
std::optional<std::string> ReadSharedLog(const std::string& path, int& err);

// The permission bits of the file at path, or fallback when it cannot be looked at.
unsigned FileModeOr(const std::string& path, unsigned fallback);

// "login@host" of the user running the program.
std::string LoginAtHost();

// The text of an errno value ("Read-only file system").
std::string ErrnoText(int err);

}  // namespace vuvi
