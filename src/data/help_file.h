#pragma once
// The help file VUVIVUDA.HLP: a 28-byte header, the topic names, the topic directory, the index
// order and the packed topic texts. The file comes from outside, so every count, offset, length
// and code read from it is checked against the file before it is used.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vuvi {

// Results of opening a help file (0 = usable). Any other number is a file system error.
constexpr int kHelpOk = 0;
constexpr int kHelpNotFound = 2;
constexpr int kHelpUnexpectedEnd = 100;
constexpr int kHelpInvalidFormat = 106;
constexpr int kHelpNoMemory = 203;

constexpr size_t kHelpHeaderSize = 28;
// Marks (codes 1 to 3) may be switched on inside each other at most this deep.
constexpr int kHelpMaxNesting = 6;

// Codes of an expanded topic text; every other byte is a character.
namespace help_code {
constexpr uint8_t kEnd = 0;
constexpr uint8_t kMark1 = 1;
constexpr uint8_t kMark2 = 2;
constexpr uint8_t kMark3 = 3;
constexpr uint8_t kCrossRef = 4;  // followed by a 16-bit topic number, then 5 text 5
constexpr uint8_t kRefText = 5;
constexpr uint8_t kPageEnd = 12;
constexpr uint8_t kLineEnd = 13;
constexpr uint8_t kLiteral = 15;  // nibble code: two more nibbles give one byte
}  // namespace help_code

// How a stretch of topic text is shown: plain, in one of the three marks, or as a
// cross-reference to another topic.
enum class HelpStyle : uint8_t { Text, Mark1, Mark2, Mark3, CrossRef };

struct HelpSpan {
  HelpStyle Style = HelpStyle::Text;
  std::string Text;     // code page 437
  uint16_t Target = 0;  // topic of a cross-reference
};

struct HelpLine {
  std::vector<HelpSpan> Spans;
};

struct HelpPage {
  std::vector<HelpLine> Lines;
};

// A topic's text cut into its pages and lines.
struct HelpTopicText {
  std::vector<HelpPage> Pages;
};

class HelpFile {
 public:
  // Takes the whole file. Returns kHelpOk, kHelpUnexpectedEnd (the file ends inside its header
  // or its tables) or kHelpInvalidFormat (no "TPH2" signature).
  int Parse(std::vector<uint8_t> bytes);

  uint16_t TopicCount() const { return topic_count_; }
  uint16_t MaxTextSize() const { return max_text_size_; }
  uint8_t NameSize() const { return name_size_; }
  uint8_t Width() const { return width_; }
  const std::array<uint8_t, 16>& CharTable() const { return char_table_; }

  // The topic's name; empty for a topic the file does not have.
  std::string TopicName(uint16_t topic) const;
  // The topics of the index in their order, as many as the header says (at most one per topic);
  // numbers the file does not have are left out.
  std::vector<uint16_t> IndexOrder() const;

  // The topic's text expanded from all nibbles of its packed length (its end code and whatever
  // follows included: a 0 may also be part of a cross-reference's topic number). Nothing when the
  // file has no such topic (0, above the count, offset -1), when the directory entry points
  // outside the texts, when the nibble stream breaks off inside a literal, or when the text is
  // larger than the header allows.
  std::optional<std::vector<uint8_t>> ExpandedText(uint16_t topic) const;
  // The expanded text in pages, lines and styled spans. Nothing as for ExpandedText, and also
  // when the codes are damaged: marks deeper than allowed, a cross-reference cut off or not
  // closed, a stray reference-text code.
  std::optional<HelpTopicText> Topic(uint16_t topic) const;

 private:
  size_t TablesEnd() const;

  std::vector<uint8_t> bytes_;
  uint16_t topic_count_ = 0;
  uint16_t max_text_size_ = 0;
  uint16_t index_count_ = 0;
  uint8_t name_size_ = 0;
  uint8_t width_ = 0;
  std::array<uint8_t, 16> char_table_{};
};

// Splits an expanded text into pages, lines and spans; nothing when its codes are damaged.
std::optional<HelpTopicText> ParseTopicText(const std::vector<uint8_t>& expanded);

// Reads the file at path and parses it. Returns kHelpOk, the results of Parse, kHelpNoMemory for
// a file too large to hold, or the run-time error number of the failed open or read
// (2 when it does not exist).
int LoadHelpFile(const std::string& path, HelpFile& file);

}  // namespace vuvi
