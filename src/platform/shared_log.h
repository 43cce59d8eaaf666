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

// Appends the line makeLine returns (a '\n' is added) to path, creating the file with mode
// when it does not exist. The whole file is locked (flock) from before makeLine is called
// until the line is written, in one write; makeLine gets the file's last line ("" for an empty
// file). Append returns 0, or the errno that stopped it; a line written only in part is cut
// away again. The file stays open between appends (it is opened again when its path names
// another file) and the line written last is remembered, so that it is only read back when
// another program appended since.
class SharedLog {
 public:
  SharedLog() = default;
  SharedLog(const SharedLog&) = delete;
  SharedLog& operator=(const SharedLog&) = delete;
  ~SharedLog();
  int Append(const std::string& path, unsigned mode,
             const std::function<std::string(std::string_view lastLine)>& makeLine);

 private:
  void Close();
  int fd_ = -1;
  std::string path_;
  uint64_t known_size_ = 0;  // the size after our last append
  std::string known_last_;   // the line we appended last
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
