#include "cli/import_stream.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "cli/record_json.h"

namespace vuvi::cli {
namespace {

using Json = nlohmann::ordered_json;
using CharTraits = std::char_traits<char>;

// The stream read in blocks. Lines are counted only when asked for, over the characters read
// since the last count: the current line and the line of the last character that was not blank
// (a number's end is only seen on the character after it, which may be a line break).
class BlockInput {
 public:
  explicit BlockInput(std::istream& in) : in_(in), buffer_(1 << 16) {}

  CharTraits::int_type Next() {
    if (pos_ == end_ && !Refill()) return CharTraits::eof();
    return CharTraits::to_int_type(buffer_[pos_++]);
  }

  int Line() {
    CountLines();
    return line_;
  }
  int TokenLine() {
    CountLines();
    return tokenLine_;
  }

 private:
  void CountLines() {
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(counted_);
    const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(pos_);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // The blanks after the last token, then the lines before them.
    const auto tokenEnd =
        std::find_if_not(std::make_reverse_iterator(last), std::make_reverse_iterator(first), blank)
            .base();
    if (tokenEnd != first) {
      line_ += static_cast<int>(std::count(first, tokenEnd, '\n'));
      tokenLine_ = line_;
    }
    line_ += static_cast<int>(std::count(tokenEnd, last, '\n'));
    counted_ = pos_;
  }

  bool Refill() {
    CountLines();
    if (!in_) return false;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    pos_ = counted_ = 0;
    end_ = static_cast<size_t>(in_.gcount());
    return end_ > 0;
  }

  std::istream& in_;
  std::vector<char> buffer_;
  size_t pos_ = 0, end_ = 0, counted_ = 0;
  int line_ = 1;
  int tokenLine_ = 1;
};

// What the parser reads its characters through.
struct ParserInput {
  using char_type = char;
  CharTraits::int_type get_character() { return input->Next(); }
  BlockInput* input;
};

// The keys of one object, to refuse a key given twice. Kept from object to object, so that
// reading entries allocates nothing here once the largest object has been seen.
class KeySet {
 public:
  void Clear() {
    count_ = 0;
    std::fill(slots_.begin(), slots_.end(), kEmpty);
  }

  // False when the object had key already.
  bool Insert(std::string_view key) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const size_t hash = std::hash<std::string_view>{}(key);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      if (slots_[i] == kEmpty) {
        if (keys_.size() <= count_) keys_.resize(count_ + 1);
        keys_[count_].Hash = hash;
        keys_[count_].Text.assign(key);
        slots_[i] = static_cast<uint32_t>(count_++);
        return true;
      }
      const Key& other = keys_[slots_[i]];
      if (other.Hash == hash && other.Text == key) return false;
    }
  }

 private:
  struct Key {
    size_t Hash = 0;
    std::string Text;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;

  void Grow() {
    slots_.assign(std::max<size_t>(16, slots_.size() * 2), kEmpty);
    const size_t mask = slots_.size() - 1;
    for (size_t k = 0; k < count_; ++k) {
      size_t i = keys_[k].Hash & mask;
      while (slots_[i] != kEmpty) i = (i + 1) & mask;
      slots_[i] = static_cast<uint32_t>(k);
    }
  }

  std::vector<uint32_t> slots_;  // indexes into keys_, a power of two of them
  std::vector<Key> keys_;
  size_t count_ = 0;
};

// Where a value of the entry stands: its container's mark, its place in that container (the
// member's index of an object, the element's of an array) and its line.
struct LineMark {
  size_t Container;  // kNoContainer for the entry itself
  size_t Place;
  int Line;
};

inline constexpr size_t kNoContainer = SIZE_MAX;

// Follows the document container by container and builds only the entry being read, with the
// line of each of its keys and array elements.
class StreamingSax {
 public:
  StreamingSax(ChangePlanner& planner, BlockInput& input) : planner_(planner), input_(input) {}

  bool null() { return Scalar(Json()); }
  bool boolean(bool v) { return Scalar(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Scalar(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Scalar(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return Scalar(Json(v)); }
  bool string(Json::string_t& v) { return Scalar(Json(v)); }
  bool binary(Json::binary_t& v) { return Scalar(Json::binary(v)); }

  bool start_object(std::size_t) { return StartContainer(false); }
  bool start_array(std::size_t) { return StartContainer(true); }
  bool end_object() { return EndContainer(); }
  bool end_array() { return EndContainer(); }

  bool key(Json::string_t& k) {
    Frame& frame = frames_[depth_ - 1];
    const int line = input_.TokenLine();
    const bool first = frame.Keys.Insert(k);
    if (!first) planner_.Refuse(line, "key \"" + k + "\" given twice");
    if (frame.Value) {
      // Members are appended in the order given; a key given twice keeps its later value.
      auto& members = frame.Value->get_ref<Json::object_t&>();
      size_t place = members.size();
      if (first) {
        members.emplace_back(k, Json());
      } else {
        place = static_cast<size_t>(members.find(k) - members.begin());
      }
      member_ = &(members.begin() + static_cast<std::ptrdiff_t>(place))->second;
      marks_.push_back(LineMark{frame.Mark, place, line});
      return true;
    }
    frame.Key = k;
    if (depth_ == 1) {
      rootKeyLine_ = line;
      if (k != "Format" && k != "Version" && k != "Users") {
        planner_.Refuse(line, "unknown field \"" + k + "\"");
      }
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  // After a parse that ended without a syntax error.
  void Finish() {
    if (!stopped_ && !usersIsList_) planner_.Refuse(0, "expects a list \"Users\"");
  }
  const std::string& Error() const { return error_; }
  bool Stopped() const { return stopped_; }

 private:
  struct Frame {
    bool IsArray = false;
    size_t Next = 0;        // the place of the array's next element
    std::string Key;        // the current key, outside an entry
    KeySet Keys;            // of an object
    Json* Value = nullptr;  // the container inside the entry being read
    size_t Mark = 0;        // the container's line mark inside the entry
    size_t SizeHint = 0;    // the most members or elements a container at this depth had
  };

  static constexpr size_t kEntryDepth = 2;  // the document and "Users" around an entry

  // A value starts: the document itself, the next element of an array, or the value of a key.
  // Returns where it goes in the entry being read, or null outside an entry.
  bool BeginValue(bool isObject, Json*& slot) {
    slot = nullptr;
    if (depth_ == 0) {
      if (isObject) return true;
      planner_.Refuse(0, "expects an object with \"Users\"");
      stopped_ = true;
      return false;
    }
    Frame& top = frames_[depth_ - 1];
    if (top.Value) {
      if (top.IsArray) {
        auto& elements = top.Value->get_ref<Json::array_t&>();
        marks_.push_back(LineMark{top.Mark, elements.size(), input_.TokenLine()});
        slot = &elements.emplace_back();
      } else {
        slot = member_;
      }
    } else if (InUsers()) {
      entry_ = Json();
      marks_.clear();
      marks_.push_back(LineMark{kNoContainer, 0, input_.TokenLine()});
      slot = &entry_;
    }
    if (top.IsArray) ++top.Next;
    return true;
  }

  bool InUsers() const {
    return depth_ == kEntryDepth && frames_[0].Key == "Users" && usersIsList_;
  }

  bool Scalar(Json value) {
    Json* slot = nullptr;
    if (!BeginValue(false, slot)) return false;
    if (slot) {
      *slot = std::move(value);
      if (depth_ == kEntryDepth) FinishEntry();
    } else if (depth_ == 1) {
      RootValue(value);
    }
    return true;
  }

  void RootValue(const Json& value) {
    const std::string& key = frames_[0].Key;
    if (key == "Format" && value != kExportFormat) {
      planner_.Refuse(rootKeyLine_, "not a vuvivuda export");
    } else if (key == "Version" && value != kExportVersion) {
      planner_.Refuse(rootKeyLine_, "version " + value.dump() + " is unknown");
    } else if (key == "Users") {
      usersIsList_ = false;
    }
  }

  bool StartContainer(bool isArray) {
    Json* slot = nullptr;
    if (!BeginValue(!isArray, slot)) return false;
    if (depth_ >= kMaxImportNesting) {
      planner_.Refuse(input_.TokenLine(), "nested deeper than an export (" +
                                              std::to_string(kMaxImportNesting) + " levels)");
      stopped_ = true;
      return false;
    }
    if (depth_ == 1 && frames_[0].Key == "Users") usersIsList_ = isArray;
    if (frames_.size() == depth_) frames_.emplace_back();
    Frame& frame = frames_[depth_++];
    frame.IsArray = isArray;
    frame.Next = 0;
    frame.Key.clear();
    frame.Keys.Clear();
    frame.Value = slot;
    frame.Mark = slot ? marks_.size() - 1 : 0;
    if (slot) {
      *slot = isArray ? Json::array() : Json::object();
      // Room for as many members or elements as the last container at this depth had.
      if (isArray) {
        slot->get_ref<Json::array_t&>().reserve(frame.SizeHint);
      } else {
        slot->get_ref<Json::object_t&>().reserve(frame.SizeHint);
      }
    }
    return true;
  }

  bool EndContainer() {
    Frame& frame = frames_[--depth_];
    if (frame.Value) frame.SizeHint = std::max(frame.SizeHint, frame.Value->size());
    if (frame.Value && depth_ == kEntryDepth) FinishEntry();
    return true;
  }

  void FinishEntry() {
    const ChangePlanner::LineOf lineOf = [this](const std::string& pointer) {
      return LineOf(pointer);
    };
    planner_.AddEntry(entry_, lineOf, false);
    entry_ = Json();
  }

  // The line of the value at pointer inside the entry ("/User/City"); the entry's own line when
  // there is no such value.
  int LineOf(std::string_view pointer) const {
    size_t mark = 0;
    const Json* value = &entry_;
    while (!pointer.empty()) {
      size_t place = 0;
      if (!Step(value, pointer, place)) return marks_[0].Line;
      const auto found = std::find_if(marks_.rbegin(), marks_.rend(), [&](const LineMark& m) {
        return m.Container == mark && m.Place == place;
      });
      if (found == marks_.rend()) return marks_[0].Line;
      mark = static_cast<size_t>(marks_.rend() - found) - 1;
    }
    return marks_[mark].Line;
  }

  // Moves value one step down the pointer: to the member whose key follows the pointer's "/"
  // (the longest such key, so keys holding "/" are found too) or the numbered element.
  static bool Step(const Json*& value, std::string_view& pointer, size_t& place) {
    const std::string_view rest = pointer.substr(1);
    if (value->is_object()) {
      const auto& members = value->get_ref<const Json::object_t&>();
      size_t best = members.size(), length = 0;
      for (size_t i = 0; i < members.size(); ++i) {
        const std::string& key = (members.begin() + static_cast<std::ptrdiff_t>(i))->first;
        const bool fits =
            rest.starts_with(key) && (rest.size() == key.size() || rest[key.size()] == '/');
        if (fits && (best == members.size() || key.size() > length)) {
          best = i;
          length = key.size();
        }
      }
      if (best == members.size()) return false;
      place = best;
      value = &(members.begin() + static_cast<std::ptrdiff_t>(best))->second;
      pointer = rest.substr(length);
      return true;
    }
    if (value->is_array()) {
      const size_t end = std::min(rest.find('/'), rest.size());
      size_t index = 0;
      for (const char c : rest.substr(0, end)) {
        if (c < '0' || c > '9') return false;
        index = index * 10 + static_cast<size_t>(c - '0');
      }
      if (end == 0 || index >= value->size()) return false;
      place = index;
      value = &(*value)[index];
      pointer = rest.substr(end);
      return true;
    }
    return false;
  }

  ChangePlanner& planner_;
  BlockInput& input_;
  std::vector<Frame> frames_;  // the first depth_ are open
  size_t depth_ = 0;
  Json entry_;
  Json* member_ = nullptr;  // the value of the last key read inside the entry
  std::vector<LineMark> marks_;
  int rootKeyLine_ = 0;
  bool usersIsList_ = false;
  bool stopped_ = false;
  std::string error_;
};

}  // namespace

bool PlanImportStream(std::istream& in, ChangePlanner& planner, std::string& error) {
  BlockInput input(in);
  StreamingSax sax(planner, input);
  nlohmann::detail::parser<Json, ParserInput> parser(ParserInput{&input});
  if (parser.sax_parse(&sax, true)) {
    sax.Finish();
    return true;
  }
  if (sax.Stopped()) return true;
  std::string reason = sax.Error();
  // The library's message starts with its own error code and position; the line is ours.
  if (const size_t colon = reason.find(": "); colon != std::string::npos) {
    reason = reason.substr(colon + 2);
  }
  error = "line " + std::to_string(input.Line()) + ": " + reason;
  return false;
}

}  // namespace vuvi::cli
