#include "cli/located_json.h"

#include <iterator>
#include <vector>

namespace vuvi::cli {
namespace {

using Json = nlohmann::ordered_json;

// Where the parser is: the current line, and the line of the last character that was not
// blank (a number's end is only seen on the character after it, which may be a line break).
struct LineTracker {
  int Line = 1;
  int TokenLine = 1;
};

class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, LineTracker* tracker) : at_(at), tracker_(tracker) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    const char c = *at_++;
    if (c == '\n') {
      ++tracker_->Line;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      tracker_->TokenLine = tracker_->Line;
    }
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  LineTracker* tracker_;
};

// Builds the document through the library's own DOM builder and notes lines on the way.
class LocatingSax {
 public:
  LocatingSax(LocatedJson& out, const LineTracker& tracker)
      : dom_(out.Value, false), lines_(out.Lines), tracker_(tracker) {}

  bool null() { return Element() && dom_.null(); }
  bool boolean(bool v) { return Element() && dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return Element() && dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return Element() && dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) {
    return Element() && dom_.number_float(v, s);
  }
  bool string(Json::string_t& v) { return Element() && dom_.string(v); }
  bool binary(Json::binary_t& v) { return Element() && dom_.binary(v); }
  bool start_object(std::size_t n) {
    Element();
    frames_.push_back({false, 0, ""});
    return dom_.start_object(n);
  }
  bool key(Json::string_t& k) {
    frames_.back().Key = k;
    lines_[Pointer()] = tracker_.TokenLine;
    return dom_.key(k);
  }
  bool end_object() {
    frames_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t n) {
    Element();
    frames_.push_back({true, 0, ""});
    return dom_.start_array(n);
  }
  bool end_array() {
    frames_.pop_back();
    return dom_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }
  const std::string& Error() const { return error_; }

 private:
  struct Frame {
    bool IsArray;
    size_t Next;
    std::string Key;
  };

  // A value starts: inside an array it is the next element, and its line is noted.
  bool Element() {
    if (!frames_.empty() && frames_.back().IsArray) {
      frames_.back().Key = std::to_string(frames_.back().Next++);
      lines_[Pointer()] = tracker_.TokenLine;
    }
    return true;
  }

  std::string Pointer() const {
    std::string pointer;
    for (const Frame& frame : frames_) pointer += "/" + frame.Key;
    return pointer;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::unordered_map<std::string, int>& lines_;
  const LineTracker& tracker_;
  std::vector<Frame> frames_;
  std::string error_;
};

}  // namespace

bool ParseLocatedJson(std::string_view text, LocatedJson& out, std::string& error) {
  LineTracker tracker;
  out = LocatedJson{};
  LocatingSax sax(out, tracker);
  const CountingIterator first(text.data(), &tracker), last(text.data() + text.size(), &tracker);
  if (Json::sax_parse(first, last, &sax)) return true;
  std::string reason = sax.Error();
  // The library's message starts with its own error code and position; the line is ours.
  if (const size_t colon = reason.find(": "); colon != std::string::npos) {
    reason = reason.substr(colon + 2);
  }
  error = "line " + std::to_string(tracker.Line) + ": " + reason;
  return false;
}

}  // namespace vuvi::cli
