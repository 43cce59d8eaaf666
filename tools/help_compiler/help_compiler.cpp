/*
 * Parses the help source into numbered topics, each holding its text as a byte stream of
 * characters and codes, then packs the topics into the help file. SourceReader takes the text line
 * by line. Commands start topics or set the width. Lines starting with a blank or '=' become fixed
 * lines, and other lines gather into a paragraph that EndParagraph fills to TextWidth. Lines
 * collect into pages of at most kLinesPerPage, and FinishTopic joins them into
 * TopicSource::Expanded. CheckRefs runs after Read because a cross-reference may name a later
 * topic, and BuildHelpFile then nibble-codes every text with one table of frequent bytes.
 */
#include "help_compiler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>

namespace vuvi::helpc {

namespace {

// These are codes inside Expanded: kEnd closes each packed text, kCrossRef and kRefText frame a
// reference, kPageEnd and kLineEnd separate pages and lines, and the mark codes 1 to 3 switch
// marks. kLiteral is a nibble, not a byte: it introduces a byte that has no table entry.
constexpr uint8_t kEnd = 0;
constexpr uint8_t kCrossRef = 4;
constexpr uint8_t kRefText = 5;
constexpr uint8_t kPageEnd = 12;
constexpr uint8_t kLineEnd = 13;
constexpr uint8_t kLiteral = 15;
constexpr int kMaxNesting = 6;

// One piece of a text line: a character, a blank, or a code that takes no room on the screen
// (a mark switch) or a cross-reference with its visible text.
struct Piece {
  // Char and Blank are one column wide; a Code has width 0 unless it is a cross-reference, whose
  // width counts its visible text.
  enum Kind { Char, Blank, Code } kind = Char;
  std::vector<uint8_t> bytes;
  int width = 0;
};

using Pieces = std::vector<Piece>;

// Holds the state of the topic being read; out_ and error_ belong to the caller and must outlive
// the reader.
class SourceReader {
 public:
  SourceReader(HelpSource& out, std::string& error) : out_(out), error_(error) {}

  // Splits on '\n' and drops a trailing '\r', so both kinds of line end work. A last line without
  // '\n' is still read, and text ending in '\n' yields one more empty line, which FinishTopic
  // trims. The first fault stops reading, with error_ set.
  bool Read(std::string_view text) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++line_no_;
      if (!Line(line)) return false;
      if (end == text.size()) break;
      start = end + 1;
    }
    return FinishTopic();
  }

 private:
  // Always returns false, so callers can write return Fail(...); the reported line is whatever
  // line_no_ holds, which some callers set first.
  bool Fail(const std::string& what) {
    error_ = "line " + std::to_string(line_no_) + ": " + what;
    return false;
  }

  // Comments and commands are recognised before the topic check: '#' only in column 1, and the
  // commands by prefix, so text after "@width" or "@topic" is handed on as their argument.
  bool Line(std::string_view line) {
    if (!line.empty() && line[0] == '#') return true;
    if (line.rfind("@width", 0) == 0) return Width(line.substr(6));
    if (line.rfind("@topic", 0) == 0) return StartTopic(line.substr(6));
    if (!topic_) {
      if (line.find_first_not_of(' ') == std::string_view::npos) return true;
      return Fail("text before the first @topic");
    }
    if (line == "@page") {
      if (!EndParagraph()) return false;
      EndPage();
      return true;
    }
    // A blank line closes the paragraph and is itself kept as an empty line.
    if (line.find_first_not_of(' ') == std::string_view::npos) {
      if (!EndParagraph()) return false;
      AddLine({});
      return true;
    }
    for (unsigned char c : line) {
      if (c < 0x20 || c > 0x7E) return Fail("only printable ASCII characters are allowed");
    }
    // On a fixed line a leading blank is kept as text, a leading '=' is dropped, and blanks are
    // not collapsed; the line must fit the window as it stands.
    if (line[0] == ' ' || line[0] == '=') {
      if (!EndParagraph()) return false;
      Pieces pieces;
      if (!Markup(line[0] == '=' ? line.substr(1) : line, pieces, true)) return false;
      return AddPieces(pieces);
    }
    // Paragraph lines are joined with one blank; the number of the paragraph's first line is kept
    // for error reports.
    if (paragraph_.empty()) {
      paragraph_line_ = line_no_;
    } else {
      paragraph_ += ' ';
    }
    paragraph_ += line;
    return true;
  }

  // atoi gives 0 for text that is not a number, which the range check refuses. The width must come
  // before every topic because FinishTopic has already filled earlier topics to the old width.
  bool Width(std::string_view rest) {
    const int width = std::atoi(std::string(rest).c_str());
    if (width < 24 || width > 79) return Fail("@width must be 24 to 79");
    if (!out_.Topics.empty() || topic_) return Fail("@width must come before the topics");
    out_.Width = static_cast<uint8_t>(width);
    return true;
  }

  // Finishes the previous topic first, so its faults are reported before this one begins. The
  // length test runs before std::stol, so stol never gets a number that overflows. The name is the
  // rest of the line after the blanks, with any trailing blanks included.
  bool StartTopic(std::string_view rest) {
    if (!FinishTopic()) return false;
    size_t pos = rest.find_first_not_of(' ');
    if (pos == std::string_view::npos) return Fail("@topic needs a number and a name");
    size_t end = rest.find(' ', pos);
    const std::string number(rest.substr(pos, end == std::string_view::npos ? end : end - pos));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
        number.size() > 5 || std::stol(number) < 1 || std::stol(number) > 65535) {
      return Fail("topic number must be 1 to 65535");
    }
    std::string name;
    if (end != std::string_view::npos) {
      const size_t from = rest.find_first_not_of(' ', end);
      if (from != std::string_view::npos) name = std::string(rest.substr(from));
    }
    if (name.empty() || name.size() > kLongestName)
      return Fail("topic name must be 1 to 60 characters");
    const uint16_t n = static_cast<uint16_t>(std::stol(number));
    if (!numbers_.insert(n).second) return Fail("topic " + number + " defined twice");
    topic_ = TopicSource{n, name, {}};
    // pages_ starts with one empty page because AddLine and EndPage work on pages_.back().
    pages_.assign(1, {});
    marks_.clear();
    topic_line_ = line_no_;
    return true;
  }

  // Does nothing outside a topic, so Read can call it at the end in every case. Empty lines and
  // empty pages are removed from the end only. Pages are then joined with kPageEnd and lines with
  // kLineEnd, with no code after the last line: pages [[A, B], [C]] give A 13 B 12 C.
  bool FinishTopic() {
    if (!topic_) return true;
    if (!EndParagraph()) return false;
    // Unclosed marks and empty topics are reported at the topic's @topic line.
    if (!marks_.empty()) {
      line_no_ = topic_line_;
      return Fail("a mark opened in topic " + std::to_string(topic_->Number) + " is not closed");
    }
    while (!pages_.empty()) {
      auto& lines = pages_.back();
      while (!lines.empty() && lines.back().empty()) lines.pop_back();
      if (!lines.empty()) break;
      pages_.pop_back();
    }
    if (pages_.empty()) {
      line_no_ = topic_line_;
      return Fail("topic " + std::to_string(topic_->Number) + " has no text");
    }
    std::vector<uint8_t>& text = topic_->Expanded;
    for (size_t p = 0; p < pages_.size(); ++p) {
      if (p > 0) text.push_back(kPageEnd);
      for (size_t l = 0; l < pages_[p].size(); ++l) {
        if (l > 0) text.push_back(kLineEnd);
        text.insert(text.end(), pages_[p][l].begin(), pages_[p][l].end());
      }
    }
    out_.Topics.push_back(std::move(*topic_));
    topic_.reset();
    return true;
  }

  // Turns marked-up text into pieces. In a paragraph runs of blanks count as one.
  bool Markup(std::string_view text, Pieces& pieces, bool keepBlanks) {
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\\') {
        if (i + 1 >= text.size()) return Fail("a lone \\ at the end of a line");
        pieces.push_back(Piece{Piece::Char, {static_cast<uint8_t>(text[++i])}, 1});
      } else if (c == ' ') {
        if (keepBlanks || pieces.empty() || pieces.back().kind != Piece::Blank) {
          pieces.push_back(Piece{Piece::Blank, {' '}, 1});
        }
      } else if (c == '}') {
        if (marks_.empty()) return Fail("} without an open mark");
        pieces.push_back(Piece{Piece::Code, {marks_.back()}, 0});
        marks_.pop_back();
      } else if (c == '{') {
        // The brace needs the kind character and a blank after it, hence two more characters.
        if (i + 2 >= text.size())
          return Fail("{ must be followed by 1, 2, 3 or >topic and a blank");
        const char kind = text[i + 1];
        if (kind >= '1' && kind <= '3' && text[i + 2] == ' ') {
          if (static_cast<int>(marks_.size()) >= kMaxNesting) return Fail("marks nested too deep");
          // The file switches a mark off with its own code, so it cannot open inside itself.
          if (!marks_.empty() && marks_.back() == kind - '0')
            return Fail("a mark inside the same mark");
          marks_.push_back(static_cast<uint8_t>(kind - '0'));
          pieces.push_back(Piece{Piece::Code, {marks_.back()}, 0});
          // Skips the digit and its blank, so the blank after a mark opener never becomes text.
          i += 2;
        } else if (kind == '>') {
          if (!CrossRef(text, i, pieces)) return false;
        } else {
          return Fail("{ must be followed by 1, 2, 3 or >topic and a blank");
        }
      } else {
        pieces.push_back(Piece{Piece::Char, {static_cast<uint8_t>(c)}, 1});
      }
    }
    return true;
  }

  // "{>N text}" starting at i; i ends on the closing brace.
  bool CrossRef(std::string_view text, size_t& i, Pieces& pieces) {
    // Reads at most six digits, so target cannot overflow; a six-digit number still fails the
    // range check if it is above 65535.
    size_t pos = i + 2;
    size_t digits = 0;
    long target = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && digits < 6) {
      target = target * 10 + (text[pos++] - '0');
      ++digits;
    }
    if (digits == 0 || target < 1 || target > 65535 || pos >= text.size() || text[pos] != ' ') {
      return Fail("a cross-reference must be {>topic text}");
    }
    // The piece is kCrossRef, the target's low byte, its high byte, kRefText, the visible text and
    // kRefText again: {>300 Keys} gives 4 44 1 5 K e y s 5 with width 4.
    Piece piece{Piece::Code,
                {kCrossRef, static_cast<uint8_t>(target & 0xFF), static_cast<uint8_t>(target >> 8),
                 kRefText},
                0};
    // Blanks in the visible text stay inside the piece, so filling a paragraph never breaks a
    // reference across lines.
    for (++pos; pos < text.size() && text[pos] != '}'; ++pos) {
      char c = text[pos];
      if (c == '{') return Fail("no marks inside a cross-reference");
      if (c == '\\') {
        if (pos + 1 >= text.size()) break;
        c = text[++pos];
      }
      piece.bytes.push_back(static_cast<uint8_t>(c));
      ++piece.width;
    }
    if (pos >= text.size()) return Fail("cross-reference not closed on its line");
    if (piece.width == 0) return Fail("a cross-reference needs a visible text");
    piece.bytes.push_back(kRefText);
    // Targets are checked only in CheckRefs, once every topic is known; when called from
    // EndParagraph, line_no_ here is the paragraph's first line.
    refs_.push_back({static_cast<uint16_t>(target), line_no_});
    pieces.push_back(std::move(piece));
    i = pos;
    return true;
  }

  // Fills the paragraph gathered so far into lines of the text width.
  bool EndParagraph() {
    // Runs before anything that ends a paragraph: a blank line, a fixed line, @page and the end of
    // a topic.
    if (paragraph_.empty()) return true;
    // Faults are reported at the paragraph's first line.
    const int current_line = line_no_;
    line_no_ = paragraph_line_;
    Pieces pieces;
    // paragraph_ is cleared after the move because a moved-from string need not be empty, and the
    // next text line appends to it.
    const std::string text = std::move(paragraph_);
    paragraph_.clear();
    if (!Markup(text, pieces, false)) return false;
    const int width = TextWidth(out_.Width);
    // Words: runs of pieces between blanks.
    std::vector<Pieces> words(1);
    for (Piece& piece : pieces) {
      if (piece.kind == Piece::Blank) {
        if (!words.back().empty()) words.emplace_back();
      } else {
        words.back().push_back(std::move(piece));
      }
    }
    if (words.back().empty()) words.pop_back();
    Pieces line;
    int used = 0;
    for (Pieces& word : words) {
      int w = 0;
      for (const Piece& p : word) w += p.width;
      if (w > width) return Fail("a word longer than the window");
      // Greedy fill: a word joins the current line if the line, one blank and the word fit. With
      // width 78 the text width is 74; at 70 columns used, a 4-column word needs 75 and so starts
      // a new line.
      if (used > 0 && used + 1 + w > width) {
        if (!AddPieces(line)) return false;
        line.clear();
        used = 0;
      }
      if (used > 0) {
        line.push_back(Piece{Piece::Blank, {' '}, 1});
        ++used;
      }
      for (Piece& p : word) line.push_back(std::move(p));
      used += w;
    }
    if (!line.empty() && !AddPieces(line)) return false;
    line_no_ = current_line;
    return true;
  }

  // Adds up widths, not bytes, so codes and the framing of a cross-reference take no room; a fixed
  // line wider than TextWidth fails here.
  bool AddPieces(const Pieces& pieces) {
    std::vector<uint8_t> bytes;
    int width = 0;
    for (const Piece& p : pieces) {
      bytes.insert(bytes.end(), p.bytes.begin(), p.bytes.end());
      width += p.width;
    }
    if (width > TextWidth(out_.Width)) return Fail("line wider than the window");
    AddLine(std::move(bytes));
    return true;
  }

  // A line past kLinesPerPage starts a new page without any @page.
  void AddLine(std::vector<uint8_t> line) {
    auto& lines = pages_.back();
    if (static_cast<int>(lines.size()) >= kLinesPerPage) {
      pages_.emplace_back();
      if (line.empty()) return;  // no empty line at the top of a page
    }
    pages_.back().push_back(std::move(line));
  }

  // Opens a new page only if the current one has lines, so repeated @page lines, or one right
  // after an automatic page break, add no empty page.
  void EndPage() {
    if (!pages_.back().empty()) pages_.emplace_back();
  }

 public:
  // Call after Read. Reports the first reference to a number that no topic defines, at the line
  // where that reference was read.
  bool CheckRefs() {
    for (const auto& [target, line] : refs_) {
      if (!numbers_.count(target)) {
        line_no_ = line;
        return Fail("cross-reference to topic " + std::to_string(target) +
                    ", which is not defined");
      }
    }
    return true;
  }

 private:
  HelpSource& out_;
  std::string& error_;
  int line_no_ = 0;
  int topic_line_ = 0;
  int paragraph_line_ = 0;
  // Set while a topic is open, from its @topic line until FinishTopic.
  std::optional<TopicSource> topic_;
  // The pages of the current topic; each page is a list of lines, each line the bytes of its
  // pieces.
  std::vector<std::vector<std::vector<uint8_t>>> pages_;
  // Stack of open mark codes, innermost last.
  std::vector<uint8_t> marks_;
  std::string paragraph_;
  // Every topic number seen so far, for the duplicate check and CheckRefs.
  std::set<uint16_t> numbers_;
  // Each cross-reference target, with the line to report.
  std::vector<std::pair<uint16_t, int>> refs_;
};

// Little-endian 16-bit store into bytes that are already allocated.
void PutWord(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Little-endian 32-bit store; -1 gives FF FF FF FF.
void PutLong(std::vector<uint8_t>& out, size_t at, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Folds case with std::toupper in the current C locale, for the name sort.
std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// out is reset first, so a second call starts clean; on a fault it may still hold the topics
// finished before it.
bool ParseHelpSource(std::string_view text, HelpSource& out, std::string& error) {
  out = HelpSource{};
  SourceReader reader(out, error);
  if (!reader.Read(text) || !reader.CheckRefs()) return false;
  if (out.Topics.empty()) {
    error = "no topics";
    return false;
  }
  return true;
}

// Writes a 28-byte header, then, for each number from 1 to topicCount, a name slot, a 6-byte
// directory entry and a 2-byte index entry, then the packed texts. All multi-byte numbers are
// little-endian.
bool BuildHelpFile(const HelpSource& source, std::vector<uint8_t>& file, std::string& error) {
  // Character table: the fifteen most frequent bytes of all texts (end codes included).
  std::array<size_t, 256> counts{};
  // topicCount is the highest topic number, not how many topics there are: the tables have a slot
  // for every number up to it, gaps included.
  uint16_t topicCount = 0;
  // nameSize is the longest name plus its length byte, at least 2; largest starts as the longest
  // text plus its end code.
  size_t nameSize = 2;
  size_t largest = 0;
  for (const TopicSource& topic : source.Topics) {
    for (uint8_t b : topic.Expanded) ++counts[b];
    // One kEnd is counted per topic, since every packed text ends with one.
    ++counts[kEnd];
    topicCount = std::max(topicCount, topic.Number);
    nameSize = std::max(nameSize, topic.Name.size() + 1);
    largest = std::max(largest, topic.Expanded.size() + 1);
  }
  if (largest > 0xFFFF) {
    error = "a topic text is larger than 65535 bytes";
    return false;
  }
  std::array<int, 256> order{};
  for (int i = 0; i < 256; ++i) order[i] = i;
  // The stable sort by falling count leaves ties in ascending byte order. Table entries 0 to 14
  // map to nibbles 0 to 14; nibble 15 is kLiteral, so table[15] stays 0.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[a] > counts[b]; });
  std::array<uint8_t, 16> table{};
  std::array<int, 256> code;
  code.fill(-1);
  for (int i = 0; i < 15; ++i) {
    table[i] = static_cast<uint8_t>(order[i]);
    code[order[i]] = i;
  }

  // Each number takes nameSize name bytes, 6 directory bytes and 2 index bytes. With topicCount 3
  // and nameSize 11, names start at 28, the directory at 61, the index at 79 and the texts at 85.
  const size_t tables = 28 + static_cast<size_t>(topicCount) * (nameSize + 8);
  file.assign(tables, 0);
  const uint8_t header[4] = {'T', 'P', 'H', '2'};
  std::copy(std::begin(header), std::end(header), file.begin());
  // Bytes 4-5 hold the highest number, 6-7 the text buffer size (written after packing), 8-9 the
  // topic count, 10 the slot size, 11 the width and 12-27 the table.
  PutWord(file, 4, topicCount);
  PutWord(file, 8, static_cast<uint16_t>(source.Topics.size()));
  file[10] = static_cast<uint8_t>(nameSize);
  file[11] = source.Width;
  std::copy(table.begin(), table.end(), file.begin() + 12);

  const size_t namesAt = 28;
  const size_t directoryAt = namesAt + topicCount * nameSize;
  const size_t indexAt = directoryAt + topicCount * 6u;
  // Numbers without a topic keep offset -1.
  for (uint16_t n = 1; n <= topicCount; ++n) PutLong(file, directoryAt + (n - 1) * 6u, -1);

  for (const TopicSource& topic : source.Topics) {
    // Each slot is a length byte followed by the name, zero-padded by file.assign.
    const size_t slot = namesAt + (topic.Number - 1u) * nameSize;
    file[slot] = static_cast<uint8_t>(topic.Name.size());
    std::copy(topic.Name.begin(), topic.Name.end(), file.begin() + slot + 1);

    std::vector<uint8_t> nibbles;
    // A byte in the table costs one nibble; any other byte costs three: kLiteral, its low nibble,
    // then its high nibble. Byte 0x7A outside the table becomes 15, 10, 7.
    auto put = [&](uint8_t b) {
      if (code[b] >= 0) {
        nibbles.push_back(static_cast<uint8_t>(code[b]));
      } else {
        nibbles.push_back(kLiteral);
        nibbles.push_back(b & 0x0F);
        nibbles.push_back(b >> 4);
      }
    };
    for (uint8_t b : topic.Expanded) put(b);
    put(kEnd);
    // An odd count gets a zero nibble, so the nibbles pair into bytes.
    if (nibbles.size() % 2 != 0) nibbles.push_back(0);
    // The reader expands every nibble, the padding one too: its text buffer must hold them all.
    size_t expanded = 0;
    // A literal triple counts as one byte, so expanded can exceed the text plus its end code only
    // by the padding.
    for (size_t i = 0; i < nibbles.size(); ++i, ++expanded) {
      if (nibbles[i] == kLiteral) i += 2;
    }
    largest = std::max(largest, expanded);
    const size_t packed = nibbles.size() / 2;
    // Offsets are stored as signed 32-bit values, so the file must stay below 2^31 bytes.
    if (packed > 0xFFFF || file.size() > 0x7FFFFFFF) {
      error = "topic " + std::to_string(topic.Number) + " packs to more than 65535 bytes";
      return false;
    }
    const size_t entry = directoryAt + (topic.Number - 1u) * 6u;
    // Texts are appended in source order, so offsets need not rise with the topic number.
    PutLong(file, entry, static_cast<int32_t>(file.size()));
    PutWord(file, entry + 4, static_cast<uint16_t>(packed));
    for (size_t i = 0; i < nibbles.size(); i += 2) {
      // The low nibble comes first: nibbles 3 and 15 make byte 0xF3.
      file.push_back(static_cast<uint8_t>(nibbles[i] | (nibbles[i + 1] << 4)));
    }
  }

  if (largest > 0xFFFF) {
    error = "a topic text is larger than 65535 bytes";
    return false;
  }
  // Written only now because the padding may have raised largest.
  PutWord(file, 6, static_cast<uint16_t>(largest));

  // Index: the topics by name, then the numbers without a topic.
  std::vector<const TopicSource*> byName;
  for (const TopicSource& topic : source.Topics) byName.push_back(&topic);
  // Stable, so names that are equal after case folding keep their source order.
  std::stable_sort(byName.begin(), byName.end(), [](const TopicSource* a, const TopicSource* b) {
    return Upper(a->Name) < Upper(b->Name);
  });
  std::set<uint16_t> listed;
  size_t at = indexAt;
  for (const TopicSource* topic : byName) {
    PutWord(file, at, topic->Number);
    listed.insert(topic->Number);
    at += 2;
  }
  // Then every unused number in ascending order, so the index has exactly topicCount entries and
  // fills its table.
  for (uint16_t n = 1; n <= topicCount; ++n) {
    if (listed.count(n)) continue;
    PutWord(file, at, n);
    at += 2;
  }
  return true;
}

}  // namespace vuvi::helpc
