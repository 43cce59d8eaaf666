/*
 * Feed walks the bytes once: ESC hands off to Sequence, CR and LF move the 1-based cursor, and
 * every other byte becomes one glyph written with the current pen into a row-major grid. Sequence
 * updates the pen, cursor, mode map, stacks and query list, and returns the index where Feed
 * resumes, so a single Feed may carry many sequences but each must arrive whole within it. Tests
 * read the result back through At and the accessors, and can build expected pens with ApplySgr or
 * PenFromSgr.
 */
#pragma once
// A small terminal model for tests: it understands exactly the sequences the renderer and the
// console may send and fails the test on anything else (a raw control byte, an unknown
// sequence, a write past the last column, a byte its character set does not have), so that
// what it shows is what a real terminal would show. It keeps the private modes, xterm's saved
// metaSendsEscape, the kitty keyboard flags stack and the queries it was sent.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "unit/platform/cp437_expected.h"

namespace vuvi::testing {

// Colours are kept as text: "default", a plain SGR number such as "93", "idx" plus a palette
// index, or "rgb" plus three components.
struct FakePen {
  std::string fg = "default", bg = "default";
  bool bold = false, underline = false, blink = false, reverse = false;
  bool operator==(const FakePen&) const = default;
};

// A cell never written is a blank with the default pen, which is also what the constructor fills
// the grid with.
struct FakeCell {
  std::string glyph = " ";
  FakePen pen;
  bool operator==(const FakeCell&) const = default;
};

// The character set the model terminal reads bytes in.
enum class FakeCharset { Utf8, Latin1, Ascii, Cp437 };

// The DEC special graphics characters 5Fh-7Eh as a terminal shows them (with ESC ( 0).
inline std::string DecGraphic(char c) {
  // Indexed by c - 5Fh, so the 32 entries cover 5Fh through 7Eh.
  static const char* const kGlyphs[] = {" ", "◆", "▒", "␉", "␌", "␍", "␊", "°", "±", "␤", "␋",
                                        "┘", "┐", "┌", "└", "┼", "⎺", "⎻", "─", "⎼", "⎽", "├",
                                        "┤", "┴", "┬", "│", "≤", "≥", "π", "≠", "£", "·"};
  // Bytes below 5Fh, such as uppercase letters and digits, stay themselves under ESC ( 0.
  if (c < 0x5F || c > 0x7E) return std::string(1, c);
  return kGlyphs[c - 0x5F];
}

class FakeTerminal {
 public:
  FakeTerminal(int columns = 80, int rows = 25, FakeCharset charset = FakeCharset::Utf8)
      : columns_(columns), rows_(rows), cells_(columns * rows), charset_(charset) {}

  // Applies one pen description ("0;93;44") to a pen.
  static void ApplySgr(FakePen& pen, std::string_view params) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : params) {
      if (c == ';') {
        parts.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    parts.push_back(part);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // An empty field counts as 0, so ESC [ m and ESC [ ; m reset the pen just as ESC [ 0 m does.
      const int n = parts[i].empty() ? 0 : std::stoi(parts[i]);
      // Extended colours consume their sub-fields: "38;2;10;20;30" sets fg to "rgb10,20,30" and
      // skips four fields, "48;5;17" sets bg to "idx17" and skips two; with too few fields the
      // number falls through to the failure below.
      if ((n == 38 || n == 48) && i + 4 < parts.size() && parts[i + 1] == "2") {
        std::string rgb = parts[i + 2] + "," + parts[i + 3] + "," + parts[i + 4];
        (n == 38 ? pen.fg : pen.bg) = "rgb" + rgb;
        i += 4;
      } else if ((n == 38 || n == 48) && i + 2 < parts.size() && parts[i + 1] == "5") {
        (n == 38 ? pen.fg : pen.bg) = "idx" + parts[i + 2];
        i += 2;
      } else if (n == 0) {
        pen = FakePen{};
      } else if (n == 1) {
        pen.bold = true;
      } else if (n == 4) {
        pen.underline = true;
      } else if (n == 5) {
        pen.blink = true;
      } else if (n == 7) {
        pen.reverse = true;
      } else if (n == 22) {
        pen.bold = false;
      } else if (n == 24) {
        pen.underline = false;
      } else if (n == 25) {
        pen.blink = false;
      } else if (n == 27) {
        pen.reverse = false;
      } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
        pen.fg = std::to_string(n);
      } else if (n >= 40 && n <= 47) {
        pen.bg = std::to_string(n);
      } else {
        ADD_FAILURE() << "unexpected SGR parameter " << n;
      }
    }
  }

  // For example, PenFromSgr("0;93;44") gives fg "93", bg "44" and no attributes.
  static FakePen PenFromSgr(std::string_view params) {
    FakePen pen;
    ApplySgr(pen, params);
    return pen;
  }

  void Feed(std::string_view out) {
    std::size_t i = 0;
    while (i < out.size()) {
      const unsigned char c = static_cast<unsigned char>(out[i]);
      if (c == 0x1B) {
        i = Sequence(out, i);
      } else if (c == '\r') {
        // CR only returns to column 1 and LF only moves down, keeping the column, so a new line
        // needs both.
        x_ = 1;
        ++i;
      } else if (c == '\n') {
        ++y_;
        // The row still advances past rows_, so any later write on it also fails as outside the
        // screen.
        EXPECT_LE(y_, rows_) << "line feed below the last row scrolls";
        ++i;
      } else if (c < 0x20 || c == 0x7F) {
        ADD_FAILURE() << "raw control byte " << int(c) << " reached the terminal";
        ++i;
      } else {
        std::size_t length = 1;
        std::string glyph;
        if (c < 0x80) {
          glyph = line_drawing_ ? DecGraphic(static_cast<char>(c)) : std::string(1, char(c));
        } else if (charset_ == FakeCharset::Utf8) {
          // The length comes from the lead byte, cut to the bytes left; a stray continuation byte
          // counts as one.
          length = Utf8Characters(out.substr(i, 4)).front().size();
          glyph = std::string(out.substr(i, length));
          // C1 controls as UTF-8 (U+0080-U+009F) are control characters too.
          if (length == 2 && static_cast<unsigned char>(glyph[0]) == 0xC2 &&
              static_cast<unsigned char>(glyph[1]) < 0xA0) {
            ADD_FAILURE() << "C1 control reached the terminal";
          }
        } else if (charset_ == FakeCharset::Latin1) {
          if (c < 0xA0) ADD_FAILURE() << "C1 control " << int(c) << " reached the terminal";
          // Each Latin-1 byte is stored in its two-byte UTF-8 form so cells compare as UTF-8: E4h
          // gives C3h A4h.
          glyph = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        } else if (charset_ == FakeCharset::Cp437) {
          glyph = ExpectedGlyph(c);
        } else {
          ADD_FAILURE() << "byte " << int(c) << " is no ASCII character";
          glyph = "?";
        }
        // A write that fails is not stored, but the cursor still advances below.
        if (x_ > columns_ || y_ < 1 || y_ > rows_ || x_ < 1) {
          ADD_FAILURE() << "write outside the screen at " << x_ << "," << y_;
        } else {
          At(x_, y_) = FakeCell{glyph, pen_};
        }
        // After the last column the cursor parks at columns_ + 1 instead of wrapping: with 80
        // columns, a write at 80 leaves x at 81, and another glyph there fails above.
        x_ = std::min(x_ + 1, columns_ + 1);
        i += length;
      }
    }
  }

  // Callers keep x in 1..columns_ and y in 1..rows_; cell (x, y) sits at (y - 1) * columns_ + (x -
  // 1).
  FakeCell& At(int x, int y) { return cells_[(y - 1) * columns_ + (x - 1)]; }
  const FakeCell& At(int x, int y) const { return cells_[(y - 1) * columns_ + (x - 1)]; }
  int CursorX() const { return x_; }
  int CursorY() const { return y_; }
  bool CursorVisible() const { return cursor_visible_; }
  int CursorStyle() const { return cursor_style_; }
  bool AlternateScreen() const { return alternate_; }
  int Clears() const { return clears_; }
  bool LineDrawing() const { return line_drawing_; }
  // A private mode set with CSI ? n h (true) or reset with CSI ? n l; none when never sent.
  std::optional<bool> Mode(int mode) const {
    auto it = modes_.find(mode);
    if (it == modes_.end()) return std::nullopt;
    return it->second;
  }
  // xterm's metaSendsEscape (1036), off until set; CSI ? 1036 s saves it, r restores it.
  bool MetaSendsEscape() const { return Mode(1036).value_or(false); }
  // Kitty keyboard flags pushed (CSI > flags u) and not popped.
  const std::vector<int>& KittyStack() const { return kitty_stack_; }
  // Queries received: "kitty", "DECRQM 2026", "DECRQSS cursor style", "DA".
  const std::vector<std::string>& Queries() const { return queries_; }

 private:
  // Called with start on an ESC; returns the index just past the sequence, or the input's end when
  // it is cut off.
  std::size_t Sequence(std::string_view out, std::size_t start) {
    if (start + 1 < out.size() && out[start + 1] == 'P') {
      // A device control string: only the cursor style query (DECRQSS for DECSCUSR).
      const std::size_t end = out.find("\x1b\\", start);
      if (end == std::string_view::npos) {
        ADD_FAILURE() << "unterminated device control string";
        return out.size();
      }
      const std::string_view body = out.substr(start + 2, end - start - 2);
      if (body == "$q q") {
        queries_.push_back("DECRQSS cursor style");
      } else {
        ADD_FAILURE() << "unexpected device control string " << body;
      }
      return end + 2;
    }
    if (start + 2 < out.size() && out[start + 1] == '(') {
      // G0: the DEC special graphics set or ASCII.
      if (out[start + 2] == '0') {
        line_drawing_ = true;
      } else if (out[start + 2] == 'B') {
        line_drawing_ = false;
      } else {
        ADD_FAILURE() << "unexpected character set " << out[start + 2];
      }
      return start + 3;
    }
    if (start + 1 >= out.size() || out[start + 1] != '[') {
      ADD_FAILURE() << "escape without [";
      // Only the ESC is consumed, so the bytes after it are read as text.
      return start + 1;
    }
    std::size_t i = start + 2;
    while (i < out.size() && (static_cast<unsigned char>(out[i]) < 0x40)) ++i;
    if (i >= out.size()) {
      ADD_FAILURE() << "unterminated sequence";
      return out.size();
    }
    const std::string params(out.substr(start + 2, i - start - 2));
    const char final_byte = out[i];
    // Reads the index-th ';' field, or fallback when it is missing or empty: "5;10H" gives y 5 and
    // x 10, a bare "H" gives 1 and 1.
    auto number = [&params](std::size_t index, int fallback) {
      std::vector<std::string> fields{""};
      for (char c : params) {
        if (c == ';') {
          fields.emplace_back();
        } else {
          fields.back() += c;
        }
      }
      if (index >= fields.size() || fields[index].empty()) return fallback;
      return std::stoi(fields[index]);
    };
    if (final_byte == 'H') {
      y_ = number(0, 1);
      x_ = number(1, 1);
    } else if (final_byte == 'C') {
      EXPECT_LE(x_, columns_) << "relative move from past the last column";
      x_ += number(0, 1);
    } else if (final_byte == 'D') {
      EXPECT_LE(x_, columns_) << "relative move from past the last column";
      x_ -= number(0, 1);
    } else if (final_byte == 'm') {
      ApplySgr(pen_, params);
    } else if (final_byte == 'J' && params == "2") {
      // Every cell takes the current pen's colours; the cursor stays where it is.
      for (FakeCell& cell : cells_) cell = FakeCell{" ", pen_};
      ++clears_;
    } else if (final_byte == 'q' && !params.empty() && params.back() == ' ') {
      cursor_style_ = std::stoi(params.substr(0, params.size() - 1));
    } else if ((final_byte == 'h' || final_byte == 'l') && params.rfind("?", 0) == 0) {
      const bool on = final_byte == 'h';
      const std::string mode = params.substr(1);
      if (mode == "25") cursor_visible_ = on;
      if (mode == "1049") alternate_ = on;
      // Each private mode is recorded by number, so Mode reports it even when it has no accessor
      // of its own.
      modes_[std::stoi(mode)] = on;
    } else if (final_byte == 's' && params == "?1036") {
      // Saves stack up, so nested save and restore pairs unwind newest first.
      saved_meta_.push_back(MetaSendsEscape());
    } else if (final_byte == 'r' && params == "?1036") {
      if (saved_meta_.empty()) {
        ADD_FAILURE() << "metaSendsEscape restored without a save";
      } else {
        // Restoring writes mode 1036 directly, so Mode(1036) has a value afterwards even if h or l
        // was never sent.
        modes_[1036] = saved_meta_.back();
        saved_meta_.pop_back();
      }
    } else if (final_byte == 'u' && params == "?") {
      queries_.push_back("kitty");
    } else if (final_byte == 'u' && params.rfind(">", 0) == 0) {
      kitty_stack_.push_back(std::stoi(params.substr(1)));
    } else if (final_byte == 'u' && params == "<") {
      if (kitty_stack_.empty()) ADD_FAILURE() << "kitty flags popped from an empty stack";
      if (!kitty_stack_.empty()) kitty_stack_.pop_back();
    } else if (final_byte == 'p' && params == "?2026$") {
      queries_.push_back("DECRQM 2026");
    } else if (final_byte == 'c' && params.empty()) {
      queries_.push_back("DA");
    } else if (final_byte == 'c' && (params == "?0" || params == "?2" || params == "?8")) {
      cursor_style_ = std::stoi(params.substr(1));  // the Linux console's cursor shapes
    } else {
      ADD_FAILURE() << "unexpected sequence ESC [" << params << final_byte;
    }
    return i + 1;
  }

  int columns_, rows_;
  std::vector<FakeCell> cells_;
  // One-based; x_ may be columns_ + 1 after a write in the last column.
  int x_ = 1, y_ = 1;
  FakePen pen_;
  bool cursor_visible_ = true;
  int cursor_style_ = 0;
  bool alternate_ = false;
  int clears_ = 0;
  FakeCharset charset_;
  bool line_drawing_ = false;
  std::map<int, bool> modes_;
  // Values of mode 1036 saved by CSI ? 1036 s, newest last.
  std::vector<bool> saved_meta_;
  std::vector<int> kitty_stack_;
  std::vector<std::string> queries_;
};

}  // namespace vuvi::testing
