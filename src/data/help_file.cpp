/*
 * Reads a help file held whole in memory. Parse checks the signature and that the file reaches
 * past its name, directory and index tables, and every later accessor relies on that size check
 * when it indexes bytes_. A topic's text is found through its directory entry and unpacked nibble
 * by nibble through the 16-entry character table. ParseTopicText then splits it into pages, lines
 * and styled spans with a TopicBuilder. LoadHelpFile accepts only a regular file of at most 64
 * MiB, reads it whole and hands the bytes to Parse.
 */
#include "data/help_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/io.h"
#include "platform/record_file.h"

namespace vuvi {

namespace {

constexpr char kSignature[4] = {'T', 'P', 'H', '2'};
// Offsets of the header fields.
constexpr size_t kTopicCountAt = 4;
constexpr size_t kMaxTextSizeAt = 6;
constexpr size_t kIndexCountAt = 8;
constexpr size_t kNameSizeAt = 10;
constexpr size_t kWidthAt = 11;
constexpr size_t kCharTableAt = 12;
// Each directory entry is a signed 32-bit text offset followed by a 16-bit packed length; the
// names come first, then the directory, then one 16-bit index entry per topic.
constexpr size_t kDirectoryEntrySize = 6;
// Topic offsets are signed 32-bit numbers, so nothing beyond 2 GiB can be reached; a file larger
// than this is not held in memory.
constexpr off_t kLargestHelpFile = 64L * 1024 * 1024;

uint16_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The four bytes are read low byte first and taken as signed, so FF FF FF FF gives -1, the
// directory's mark for a topic with no text.
int32_t Long(const std::vector<uint8_t>& bytes, size_t at) {
  const uint32_t value =
      static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
      (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
  return static_cast<int32_t>(value);
}

// Reads a packed text nibble by nibble, low half of each byte first.
class NibbleReader {
 public:
  // Two nibbles per byte, so length bytes give 2 * length successful calls of Next; data must hold
  // length bytes.
  NibbleReader(const uint8_t* data, size_t length) : data_(data), count_(length * 2) {}
  bool Next(uint8_t& nibble) {
    if (pos_ >= count_) return false;
    const uint8_t byte = data_[pos_ / 2];
    nibble = (pos_ % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
    ++pos_;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t count_;
  size_t pos_ = 0;
};

HelpStyle MarkStyle(uint8_t code) {
  switch (code) {
    case help_code::kMark1:
      return HelpStyle::Mark1;
    case help_code::kMark2:
      return HelpStyle::Mark2;
    default:
      return HelpStyle::Mark3;
  }
}

// These bytes end the visible text of a cross-reference: 0 to 5, page end and line end. Any of
// them other than 5 leaves the reference unclosed.
bool IsCode(uint8_t byte) {
  return byte <= help_code::kRefText || byte == help_code::kPageEnd || byte == help_code::kLineEnd;
}

// Builds pages, lines and spans while the text is read.
class TopicBuilder {
 public:
  TopicBuilder() { text_.Pages.emplace_back().Lines.emplace_back(); }

  // Consecutive characters of the same style share one span; a change of mark, or a
  // cross-reference just before, starts a new one.
  void Add(HelpStyle style, uint8_t c) {
    std::vector<HelpSpan>& spans = Spans();
    if (spans.empty() || spans.back().Style != style) spans.push_back(HelpSpan{style, {}, 0});
    spans.back().Text += static_cast<char>(c);
  }
  // Every cross-reference is a span of its own, even right after one to the same topic.
  void StartRef(uint16_t target) { Spans().push_back(HelpSpan{HelpStyle::CrossRef, {}, target}); }
  void AddToRef(uint8_t c) { Spans().back().Text += static_cast<char>(c); }
  void NewLine() { text_.Pages.back().Lines.emplace_back(); }
  void NewPage() { text_.Pages.emplace_back().Lines.emplace_back(); }
  HelpTopicText Take() { return std::move(text_); }

 private:
  std::vector<HelpSpan>& Spans() { return text_.Pages.back().Lines.back().Spans; }
  HelpTopicText text_;
};

}  // namespace

// Resetting first means a failed parse leaves an empty file with no topics, not part of the old
// state; the second reset at the size check does the same.
int HelpFile::Parse(std::vector<uint8_t> bytes) {
  *this = HelpFile{};
  if (bytes.size() < kHelpHeaderSize) return kHelpUnexpectedEnd;
  if (std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) return kHelpInvalidFormat;
  topic_count_ = Word(bytes, kTopicCountAt);
  max_text_size_ = Word(bytes, kMaxTextSizeAt);
  index_count_ = Word(bytes, kIndexCountAt);
  name_size_ = bytes[kNameSizeAt];
  width_ = bytes[kWidthAt];
  std::memcpy(char_table_.data(), bytes.data() + kCharTableAt, char_table_.size());
  bytes_ = std::move(bytes);
  if (bytes_.size() < TablesEnd()) {
    *this = HelpFile{};
    return kHelpUnexpectedEnd;
  }
  return kHelpOk;
}

// For 10 topics with 16-byte names this is 28 + 10 * (16 + 6 + 2) = 268.
size_t HelpFile::TablesEnd() const {
  return kHelpHeaderSize +
         static_cast<size_t>(topic_count_) * (name_size_ + kDirectoryEntrySize + 2);
}

std::string HelpFile::TopicName(uint16_t topic) const {
  // With name_size_ 0 the cap name_size_ - 1u below would wrap to a huge number, so such files
  // give no names.
  if (topic == 0 || topic > topic_count_ || name_size_ == 0) return {};
  const size_t at = kHelpHeaderSize + static_cast<size_t>(topic - 1) * name_size_;
  // The first byte of a name is its length, capped to the slot: with 16-byte slots a length byte
  // of 20 still gives 15 characters.
  const size_t length = std::min<size_t>(bytes_[at], name_size_ - 1u);
  return std::string(reinterpret_cast<const char*>(bytes_.data() + at + 1), length);
}

std::vector<uint16_t> HelpFile::IndexOrder() const {
  std::vector<uint16_t> order;
  const size_t at = kHelpHeaderSize + static_cast<size_t>(topic_count_) * (name_size_ + 6);
  // The count is capped at the topic count, so the reads stay inside the index table that Parse
  // checked.
  const size_t count = std::min(index_count_, topic_count_);
  for (size_t i = 0; i < count; ++i) {
    const uint16_t topic = Word(bytes_, at + 2 * i);
    if (topic >= 1 && topic <= topic_count_) order.push_back(topic);
  }
  return order;
}

std::optional<std::vector<uint8_t>> HelpFile::ExpandedText(uint16_t topic) const {
  if (topic == 0 || topic > topic_count_) return std::nullopt;
  const size_t entry = kHelpHeaderSize + static_cast<size_t>(topic_count_) * name_size_ +
                       static_cast<size_t>(topic - 1) * kDirectoryEntrySize;
  const int32_t offset = Long(bytes_, entry);
  const uint16_t length = Word(bytes_, entry + 4);
  // Texts lie behind the tables; -1 (and every other negative offset) means no text.
  if (offset < 0 || static_cast<size_t>(offset) < TablesEnd()) return std::nullopt;
  // This is written as two comparisons so that offset + length cannot overflow; the packed text
  // has to end at or before the end of the file.
  if (static_cast<size_t>(offset) > bytes_.size() ||
      length > bytes_.size() - static_cast<size_t>(offset)) {
    return std::nullopt;
  }

  std::vector<uint8_t> text;
  NibbleReader nibbles(bytes_.data() + offset, length);
  uint8_t code = 0;
  while (nibbles.Next(code)) {
    // Every nibble but kLiteral maps through the character table. For kLiteral the next two
    // nibbles, low first, give the byte itself, so nibbles 15, 1, 4 yield 0x41.
    uint8_t byte = char_table_[code];
    if (code == help_code::kLiteral) {
      uint8_t low = 0, high = 0;
      if (!nibbles.Next(low) || !nibbles.Next(high)) return std::nullopt;
      byte = static_cast<uint8_t>(low | (high << 4));
    }
    // A text that would grow past the header's maximum counts as damaged and is not cut short.
    if (text.size() >= max_text_size_) return std::nullopt;
    text.push_back(byte);
  }
  return text;
}

std::optional<HelpTopicText> HelpFile::Topic(uint16_t topic) const {
  std::optional<std::vector<uint8_t>> text = ExpandedText(topic);
  if (!text) return std::nullopt;
  return ParseTopicText(*text);
}

std::optional<HelpTopicText> ParseTopicText(const std::vector<uint8_t>& expanded) {
  TopicBuilder builder;
  std::vector<uint8_t> marks;  // codes switched on, innermost last
  const size_t size = expanded.size();
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = expanded[i];
    switch (byte) {
      case help_code::kEnd:
        return builder.Take();
      case help_code::kMark1:
      case help_code::kMark2:
      case help_code::kMark3:
        // A mark code closes only the innermost mark. The same code further out is opened again,
        // so 1, 2, 1 stacks three marks.
        if (!marks.empty() && marks.back() == byte) {
          marks.pop_back();
        } else {
          if (marks.size() >= static_cast<size_t>(kHelpMaxNesting)) return std::nullopt;
          marks.push_back(byte);
        }
        break;
      case help_code::kLineEnd:
        builder.NewLine();
        break;
      case help_code::kPageEnd:
        builder.NewPage();
        break;
      case help_code::kCrossRef: {
        // 4, the topic number (low byte first), 5, the visible characters, 5.
        if (size - i < 4 || expanded[i + 3] != help_code::kRefText) return std::nullopt;
        // For 04 07 00 05 'A' 'b' 05 the target is 7 and the span reads Ab. The 0 inside the
        // number is consumed here and so never ends the text.
        const uint16_t target = static_cast<uint16_t>(expanded[i + 1] | (expanded[i + 2] << 8));
        i += 4;
        builder.StartRef(target);
        while (i < size && !IsCode(expanded[i])) builder.AddToRef(expanded[i++]);
        // The loop stops on the closing 5, which the for loop's ++i then skips. A mark, line or
        // page code, or the end of the text, before it counts as damage.
        if (i >= size || expanded[i] != help_code::kRefText) return std::nullopt;
        break;
      }
      case help_code::kRefText:
        return std::nullopt;
      default:
        builder.Add(marks.empty() ? HelpStyle::Text : MarkStyle(marks.back()), byte);
        break;
    }
  }
  return builder.Take();
}

int LoadHelpFile(const std::string& path, HelpFile& file) {
  // Non-blocking, so that a pipe or device of that name cannot stop the start-up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ErrorNumberFromErrno(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int err = errno;
    ::close(fd);
    return ErrorNumberFromErrno(err);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    // A directory reports EISDIR; pipes, devices and other non-regular files report EACCES.
    return ErrorNumberFromErrno(S_ISDIR(info.st_mode) ? EISDIR : EACCES);
  }
  if (info.st_size > kLargestHelpFile) {
    ::close(fd);
    return kHelpNoMemory;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return kHelpNoMemory;
  }
  int err = 0;
  const size_t got = ReadAll(fd, bytes.data(), bytes.size(), 0, err);
  ::close(fd);
  if (err != 0) return ErrorNumberFromErrno(err);
  // The buffer is cut to the count ReadAll returned, so Parse sees only bytes that were read.
  bytes.resize(got);
  return file.Parse(std::move(bytes));
}

}  // namespace vuvi
