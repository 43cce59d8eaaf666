#pragma once
// The character set the terminal speaks, and how each code page 437 byte goes out in it.
//
//   utf8    every byte as its Unicode glyph in UTF-8
//   locale  the locale's character set, as ncurses chooses: UTF-8 when that is UTF-8; else the
//           frames (box drawing and shades) from the DEC special graphics set and every other
//           glyph as the locale's own character (iconv), "?" where it has none
//   cp437   the code page's own bytes, for terminals with a CP437 font (SyncTERM and other BBS
//           terminals, PuTTY set to CP437, the Linux console with a CP437 font)
//
// Input follows the same choice: UTF-8, the locale's 8-bit set, or CP437 bytes. The positions
// 00h-1Fh and 7Fh never go out as themselves, in any set: a terminal would obey them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vuvi {

enum class Charset { Utf8, Locale, Cp437 };

// "utf8", "locale" or "cp437".
std::optional<Charset> ParseCharset(std::string_view name);

// The character set of the environment's LC_ALL / LC_CTYPE / LANG (as nl_langinfo(CODESET)
// names it), found without changing the program's own locale. "ANSI_X3.4-1968" for C/POSIX.
std::string LocaleCodeset();

bool IsUtf8Codeset(std::string_view codeset);

// How one code page 437 byte is sent.
struct OutputGlyph {
  std::string Bytes;
  bool LineDrawing = false;  // a character of the DEC special graphics set (ESC ( 0)
};

class GlyphSet {
 public:
  static GlyphSet Utf8();
  static GlyphSet Cp437();
  // A terminal using this character set (an iconv name such as "ISO-8859-1").
  static GlyphSet Locale(const std::string& codeset);
  // The set for a --charset choice; codeset is the locale's character set.
  static GlyphSet Choose(Charset choice, const std::string& codeset);

  const OutputGlyph& Of(uint8_t byte) const { return glyphs_[byte]; }
  bool UsesLineDrawing() const { return line_drawing_; }
  // A code page 437 text in this set without the line-drawing set: for lines printed on the
  // normal screen, where the line-drawing set must not be left switched on.
  std::string Text(std::string_view cp437) const;
  // A text with characters beyond code page 437 (a notice), in this set; "?" where none.
  std::string Unicode(std::u32string_view text) const;

  // Input: UTF-8, or one byte per character with the code page 437 byte each of 80h-FFh
  // stands for (0: none).
  bool Utf8Input() const { return utf8_; }
  const std::array<uint8_t, 128>& HighBytes() const { return high_bytes_; }

 private:
  GlyphSet() = default;
  std::array<OutputGlyph, 256> glyphs_{};
  std::array<std::string, 256> plain_{};  // the glyphs again, without line drawing
  std::array<uint8_t, 128> high_bytes_{};
  std::string codeset_;
  bool utf8_ = true;
  bool line_drawing_ = false;
};

}  // namespace vuvi
