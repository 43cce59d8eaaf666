#pragma once
// Text files of CR LF lines that the BBS and its other programs keep (the name lists, the
// questionnaire answers): read line by line through a bounded buffer, or appended to one line
// at a time. Their bytes are outside data, so every length here is bounded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vuvi {

// The longest line a reader hands out; the rest of a longer line is skipped.
constexpr size_t kMaxTextLine = 255;
// The reader's buffer.
constexpr size_t kTextBufferSize = 65535;
// The largest name list or answer file that is read: real ones stay far below it, and a larger
// one (a log or an image saved under that name) is refused instead of held up reading it.
constexpr uint64_t kMaxTextFileSize = uint64_t{8} << 20;
constexpr const char* kMaxTextFileSizeText = "8 MB";

class TextFileReader {
 public:
  TextFileReader() = default;
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  ~TextFileReader();

  // Opens an existing regular file for reading. False when it cannot be opened or is not a
  // regular file (a directory, a device or a pipe would never end or never answer); error then
  // holds the run-time error number.
  bool Open(const std::string& path, int* error = nullptr);
  void Close();
  const std::string& Path() const { return path_; }
  // The open file's size in bytes (0 when none is open).
  uint64_t Size() const;

  // The next line without its end (CR LF, LF or a lone CR), at most kMaxTextLine bytes. At the
  // end of the file the line is empty. A failed read throws RunTimeError(100, "read", path).
  std::string ReadLine();
  // True when no byte is left to read.
  bool AtEnd();

 private:
  // Refills the buffer when it is used up; false at the end of the file.
  bool Fill();
  // The next byte, or -1 at the end of the file.
  int Next();
  int Peek();

  int fd_ = -1;
  std::string path_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
};

class TextFileAppender {
 public:
  TextFileAppender() = default;
  TextFileAppender(const TextFileAppender&) = delete;
  TextFileAppender& operator=(const TextFileAppender&) = delete;
  ~TextFileAppender();

  // Opens an existing regular file for appending; never creates one, and never follows a
  // symbolic link (whose target could be any file). On failure error holds the run-time error
  // number: kErrFileNotFound exactly when no file of that name exists; IsLink() tells a
  // symbolic link (a dangling one too) apart.
  bool OpenExisting(const std::string& path, int* error = nullptr);
  bool IsLink() const { return link_; }
  // Creates the file empty and opens it for appending. Fails when anything of that name
  // exists already (also a dangling link): an existing file is never truncated.
  bool CreateNew(const std::string& path, int* error = nullptr);
  void Close();

  // Appends line and CR LF in one write. When the file's last line has no end, a CR LF goes
  // first, so that the new line never joins the last one. False on failure (error number in
  // error); a line written only in part is cut away again.
  bool AppendLine(std::string_view line, int* error = nullptr);

 private:
  bool OpenWith(const std::string& path, int flags, int* error);
  // True when the file is not empty and its last byte is no line end.
  bool LastLineUnended() const;

  int fd_ = -1;
  bool readable_ = false;
  bool link_ = false;
};

}  // namespace vuvi
