/*
 * Acts as a minimal terminal for the renderer's output: it keeps a cell grid, a 1-based cursor, a
 * current pen and the cursor's shape and visibility, and fails the run through FUZZ_CHECK on any
 * byte outside the repertoire the renderer is meant to use. Feed walks the bytes and passes each
 * ESC to Sequence and each printable byte to Glyph. Sequence splits the CSI parameters with Fields
 * and reads them with Number; for SGR it calls ApplySgr, which PenOf also uses to build a
 * reference pen for the checks. Glyph stores the character's raw bytes with pen_ and advances x_.
 */
#include "terminal_model.h"

#include <charconv>

#include "fuzz_support.h"

namespace vuvi::fuzz {
namespace {

// Splits at every semicolon and keeps empty fields, so "" gives one empty field and "1;;2" gives
// "1", "", "2". The last substr is passed npos - start, which substr clamps to the rest of the
// string.
std::vector<std::string_view> Fields(std::string_view params) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t semicolon = params.find(';', start);
    fields.push_back(params.substr(start, semicolon - start));
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  return fields;
}

// An empty field yields the fallback, as terminals treat an omitted parameter. Otherwise
// from_chars must consume the whole field, so a value such as "1x", or one too large for int,
// fails the run.
int Number(std::string_view field, int fallback) {
  if (field.empty()) return fallback;
  int value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  FUZZ_CHECK(error == std::errc() && end == field.data() + field.size());
  return value;
}

}  // namespace

// Fields are applied left to right, so later ones override earlier ones. An empty params string is
// one empty field, which is read as 0, so "ESC [ m" resets the pen.
void TerminalModel::ApplySgr(ModelPen& pen, std::string_view params) {
  const std::vector<std::string_view> fields = Fields(params);
  for (size_t i = 0; i < fields.size(); ++i) {
    const int n = Number(fields[i], 0);
    if ((n == 38 || n == 48) && i + 2 < fields.size() && fields[i + 1] == "5") {
      const int index = Number(fields[i + 2], -1);
      FUZZ_CHECK(index >= 16 && index <= 255);  // the fixed entries only, never the theme's 16
      (n == 38 ? pen.Fg : pen.Bg) = "idx:" + std::to_string(index);
      // Skips the "5" and the index; the loop's ++i then moves to the next field.
      i += 2;
    } else if (n == 38 || n == 48) {
      // Any other 38 or 48 must be the "2;r;g;b" form with all three components present. For
      // example, "48;2;255;0;10" sets Bg to "rgb:255:0:10".
      FUZZ_CHECK(i + 4 < fields.size() && fields[i + 1] == "2");
      std::string rgb = "rgb";
      for (size_t k = i + 2; k <= i + 4; ++k) {
        const int c = Number(fields[k], -1);
        FUZZ_CHECK(c >= 0 && c <= 255);
        rgb += ":" + std::to_string(c);
      }
      (n == 38 ? pen.Fg : pen.Bg) = rgb;
      i += 4;
    } else if (n == 0) {
      pen = ModelPen{};
    } else if (n == 1 || n == 22) {
      // Each attribute has an on and off pair: 1 sets bold and 22 clears it; 4/24, 5/25 and 7/27
      // work the same way.
      pen.Bold = n == 1;
    } else if (n == 4 || n == 24) {
      pen.Underline = n == 4;
    } else if (n == 5 || n == 25) {
      pen.Blink = n == 5;
    } else if (n == 7 || n == 27) {
      pen.Reverse = n == 7;
    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
      // The colour is kept as the SGR number's text, so 31 and 91 are different pens. Backgrounds
      // 100–107 fall to the failing branch.
      pen.Fg = std::to_string(n);
    } else if (n >= 40 && n <= 47) {
      pen.Bg = std::to_string(n);
    } else {
      FUZZ_CHECK(!"an SGR parameter the renderer never means to send");
    }
  }
}

// Starts from a default pen rather than pen_, so the result depends only on params and not on what
// the model has already received.
ModelPen TerminalModel::PenOf(std::string_view params) {
  ModelPen pen;
  ApplySgr(pen, params);
  return pen;
}

// Cursor, pen and shape persist between calls. A sequence or UTF-8 character split across two
// calls fails, because Sequence and Glyph need the whole unit inside bytes.
void TerminalModel::Feed(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B) {
      i = Sequence(bytes, i);
    } else if (c == '\r') {
      x_ = 1;
      ++i;
    } else if (c == '\n') {
      // A line feed only moves down; it does not return to column 1.
      ++y_;
      FUZZ_CHECK(y_ <= rows_);  // a line feed on the last row scrolls the screen
      ++i;
    } else {
      FUZZ_CHECK(c >= 0x20 && c != 0x7F);  // no other control byte may reach the terminal
      i = Glyph(bytes, i);
    }
  }
}

// Decodes the character only to validate it. The cell keeps the raw bytes, which the checks
// compare with Cp437GlyphUtf8.
size_t TerminalModel::Glyph(std::string_view bytes, size_t start) {
  const auto lead = static_cast<unsigned char>(bytes[start]);
  size_t length = 1;
  char32_t code = lead;
  if (lead >= 0x80) {
    FUZZ_CHECK(lead >= 0xC2 && lead <= 0xF4);
    length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    FUZZ_CHECK(start + length <= bytes.size());
    // 0x7F >> length keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For example, E2 94 80 gives 2, then 0x94, then 0x2500.
    code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[start + k]);
      FUZZ_CHECK((next & 0xC0) == 0x80);
      code = (code << 6) | (next & 0x3F);
    }
    FUZZ_CHECK(!(code >= 0x80 && code <= 0x9F));  // C1 controls
    FUZZ_CHECK(!(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF);
  }
  // After a glyph in the last column, x_ is columns_ + 1, so this check fails on a further glyph
  // unless CR or a CUP moves the cursor first.
  FUZZ_CHECK(x_ >= 1 && x_ <= columns_ && y_ >= 1 && y_ <= rows_);
  cells_[(y_ - 1) * columns_ + (x_ - 1)] =
      ModelCell{std::string(bytes.substr(start, length)), pen_};
  // After the last column the cursor waits to wrap; only an absolute move is safe then.
  x_ = x_ + 1;
  return start + length;
}

// Accepts only CSI (ESC '['). Parameter and intermediate bytes 0x20–0x3F are collected together,
// so DECSCUSR "ESC [ 4 space q" yields params "4 ".
size_t TerminalModel::Sequence(std::string_view bytes, size_t start) {
  FUZZ_CHECK(start + 1 < bytes.size() && bytes[start + 1] == '[');
  size_t i = start + 2;
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x20 &&
         static_cast<unsigned char>(bytes[i]) < 0x40) {
    ++i;
  }
  FUZZ_CHECK(i < bytes.size());
  const auto final = static_cast<unsigned char>(bytes[i]);
  FUZZ_CHECK(final >= 0x40 && final <= 0x7E);
  const std::string_view params = bytes.substr(start + 2, i - start - 2);
  const std::vector<std::string_view> fields = Fields(params);
  switch (final) {
    case 'H':
      FUZZ_CHECK(fields.size() <= 2);
      // "ESC [ H" has one empty field and homes the cursor to 1,1. "ESC [ 5;10 H" moves it to row
      // 5, column 10.
      y_ = Number(fields[0], 1);
      x_ = fields.size() > 1 ? Number(fields[1], 1) : 1;
      FUZZ_CHECK(x_ >= 1 && x_ <= columns_ && y_ >= 1 && y_ <= rows_);
      break;
    case 'C':
    case 'D':
      // Requires one count and no pending wrap. With 80 columns, x_ 78 plus "ESC [ 3 C" gives 81
      // and fails the range check.
      FUZZ_CHECK(fields.size() == 1 && x_ <= columns_);
      x_ += (final == 'C' ? 1 : -1) * Number(fields[0], 1);
      FUZZ_CHECK(x_ >= 1 && x_ <= columns_);
      break;
    case 'm':
      ApplySgr(pen_, params);
      break;
    case 'J':
      FUZZ_CHECK(params == "2");
      // Clearing fills every cell with a space in the current pen and leaves the cursor where it
      // is.
      for (ModelCell& cell : cells_) cell = ModelCell{" ", pen_};
      break;
    case 'q':
      FUZZ_CHECK(params == "4 " || params == "2 ");
      // Subtracting '0' turns "4 " into 4 and "2 " into 2.
      cursor_style_ = params[0] - '0';
      break;
    case 'c':
      FUZZ_CHECK(params == "?2" || params == "?8");
      // Maps the Linux console codes onto the DECSCUSR numbers, ?2 to 4 and ?8 to 2, so
      // CursorStyle compares the same way under both cursor codings.
      cursor_style_ = params == "?2" ? 4 : 2;
      break;
    case 'h':
    case 'l':
      FUZZ_CHECK(params == "?25");
      cursor_visible_ = final == 'h';
      break;
    default:
      FUZZ_CHECK(!"a sequence the renderer never means to send");
  }
  return i + 1;
}

}  // namespace vuvi::fuzz
