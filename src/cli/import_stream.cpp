#include "cli/import_stream.h"

#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/record_json.h"

namespace vuvi::cli {
namespace {

using Json = nlohmann::ordered_json;

// The stream read in blocks, with the current line and the line of the last character that was
// not blank (a number's end is only seen on the character after it, which may be a line break).
class CountingInput {
 public:
  explicit CountingInput(std::istream& in) : in_(in), buffer_(1 << 16) {}

  bool AtEnd() { return pos_ == end_ && !Refill(); }
  char Current() const { return buffer_[pos_]; }
  void Advance() {
    const char c = buffer_[pos_++];
    if (c == '\n') {
      ++Line;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      TokenLine = Line;
    }
  }

  int Line = 1;
  int TokenLine = 1;

 private:
  bool Refill() {
    if (!in_) return false;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    pos_ = 0;
    end_ = static_cast<size_t>(in_.gcount());
    return end_ > 0;
  }

  std::istream& in_;
  std::vector<char> buffer_;
  size_t pos_ = 0, end_ = 0;
};

// The parser's input iterator over a CountingInput; a default one is the end.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  CountingIterator() = default;
  explicit CountingIterator(CountingInput* input) : input_(input) {}
  char operator*() const { return input_->Current(); }
  CountingIterator& operator++() {
    input_->Advance();
    return *this;
  }
  bool operator==(const CountingIterator& other) const {
    const bool end = AtEnd(), otherEnd = other.AtEnd();
    return end == otherEnd && (end || input_ == other.input_);
  }
  bool operator!=(const CountingIterator& other) const { return !(*this == other); }

 private:
  bool AtEnd() const { return input_ == nullptr || input_->AtEnd(); }
  CountingInput* input_ = nullptr;
};

// Follows the document container by container and builds only the entry being read, with the
// line of each of its keys and array elements.
class StreamingSax {
 public:
  StreamingSax(ChangePlanner& planner, const CountingInput& input)
      : planner_(planner), input_(input) {}

  bool null() {
    return Scalar(nullptr, [](Dom& dom) { return dom.null(); });
  }
  bool boolean(bool v) {
    return Scalar(v, [v](Dom& dom) { return dom.boolean(v); });
  }
  bool number_integer(Json::number_integer_t v) {
    return Scalar(v, [v](Dom& dom) { return dom.number_integer(v); });
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    return Scalar(v, [v](Dom& dom) { return dom.number_unsigned(v); });
  }
  bool number_float(Json::number_float_t v, const Json::string_t& s) {
    return Scalar(v, [v, &s](Dom& dom) { return dom.number_float(v, s); });
  }
  bool string(Json::string_t& v) {
    return Scalar(v, [&v](Dom& dom) { return dom.string(v); });
  }
  bool binary(Json::binary_t& v) {
    return Scalar(nullptr, [&v](Dom& dom) { return dom.binary(v); });
  }

  bool start_object(std::size_t n) {
    return StartContainer(false) && (!dom_ || dom_->start_object(n));
  }
  bool start_array(std::size_t n) {
    return StartContainer(true) && (!dom_ || dom_->start_array(n));
  }
  bool end_object() {
    return EndContainer([](Dom& dom) { return dom.end_object(); });
  }
  bool end_array() {
    return EndContainer([](Dom& dom) { return dom.end_array(); });
  }

  bool key(Json::string_t& k) {
    Frame& frame = frames_.back();
    const int line = input_.TokenLine;
    if (!frame.Keys.insert(k).second) planner_.Refuse(line, "key \"" + k + "\" given twice");
    frame.Key = k;
    if (dom_) {
      entryLines_[EntryPointer()] = line;
      return dom_->key(k);
    }
    if (frames_.size() == 1) {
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
  using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
  struct Frame {
    bool IsArray;
    size_t Next = 0;
    std::string Key;
    std::unordered_set<std::string> Keys;
  };

  // A value starts: the document itself, the next element of an array, or the value of a key.
  bool BeginValue(bool isObject) {
    if (frames_.empty()) {
      if (isObject) return true;
      planner_.Refuse(0, "expects an object with \"Users\"");
      stopped_ = true;
      return false;
    }
    Frame& top = frames_.back();
    if (top.IsArray) top.Key = std::to_string(top.Next++);
    if (dom_) {
      if (top.IsArray) entryLines_[EntryPointer()] = input_.TokenLine;
    } else if (InUsers()) {
      entry_ = Json();
      dom_ = std::make_unique<Dom>(entry_, false);
      entryLines_.clear();
      entryLines_[""] = input_.TokenLine;
    }
    return true;
  }

  bool InUsers() const { return frames_.size() == 2 && frames_[0].Key == "Users" && usersIsList_; }

  template <typename Value, typename Feed>
  bool Scalar(const Value& value, Feed feed) {
    if (!BeginValue(false)) return false;
    if (dom_) {
      if (!feed(*dom_)) return false;
      if (frames_.size() == kEntryDepth) FinishEntry();
    } else if (frames_.size() == 1) {
      RootValue(Json(value));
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
    if (!BeginValue(!isArray)) return false;
    if (frames_.size() >= kMaxImportNesting) {
      planner_.Refuse(input_.TokenLine, "nested deeper than an export (" +
                                            std::to_string(kMaxImportNesting) + " levels)");
      stopped_ = true;
      return false;
    }
    if (frames_.size() == 1 && frames_[0].Key == "Users") usersIsList_ = isArray;
    frames_.push_back(Frame{isArray, 0, {}, {}});
    return true;
  }

  template <typename Feed>
  bool EndContainer(Feed feed) {
    if (dom_ && !feed(*dom_)) return false;
    frames_.pop_back();
    if (dom_ && frames_.size() == kEntryDepth) FinishEntry();
    return true;
  }

  void FinishEntry() {
    const ChangePlanner::LineOf lineOf = [this](const std::string& pointer) {
      const auto found = entryLines_.find(pointer);
      return found != entryLines_.end() ? found->second : entryLines_[""];
    };
    planner_.AddEntry(entry_, lineOf, false);
    dom_.reset();
    entry_ = Json();
  }

  // The pointer of the current value inside the entry ("/User/City").
  std::string EntryPointer() const {
    std::string pointer;
    for (size_t i = kEntryDepth; i < frames_.size(); ++i) pointer += "/" + frames_[i].Key;
    return pointer;
  }

  static constexpr size_t kEntryDepth = 2;  // the document and "Users" around an entry

  ChangePlanner& planner_;
  const CountingInput& input_;
  std::vector<Frame> frames_;
  Json entry_;
  std::unique_ptr<Dom> dom_;  // set while an entry is read
  std::unordered_map<std::string, int> entryLines_;
  int rootKeyLine_ = 0;
  bool usersIsList_ = false;
  bool stopped_ = false;
  std::string error_;
};

}  // namespace

bool PlanImportStream(std::istream& in, ChangePlanner& planner, std::string& error) {
  CountingInput input(in);
  StreamingSax sax(planner, input);
  if (Json::sax_parse(CountingIterator(&input), CountingIterator(), &sax)) {
    sax.Finish();
    return true;
  }
  if (sax.Stopped()) return true;
  std::string reason = sax.Error();
  // The library's message starts with its own error code and position; the line is ours.
  if (const size_t colon = reason.find(": "); colon != std::string::npos) {
    reason = reason.substr(colon + 2);
  }
  error = "line " + std::to_string(input.Line) + ": " + reason;
  return false;
}

}  // namespace vuvi::cli
