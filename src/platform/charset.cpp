#include "platform/charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <utility>

#include "platform/cp437.h"

namespace vuvi {
namespace {

constexpr const char* kAsciiCodeset = "ANSI_X3.4-1968";

// The DEC special graphics character of each frame and shade glyph (0: not a frame glyph).
// Double lines become single ones: the set has no others.
constexpr std::array<char, 256> kFrameLines = [] {
  std::array<char, 256> lines{};
  constexpr std::pair<uint8_t, char> kLines[] = {
      {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'},               // shades: the checkerboard
      {0xB3, 'x'}, {0xBA, 'x'},                            // vertical
      {0xC4, 'q'}, {0xCD, 'q'},                            // horizontal
      {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},  // top left
      {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},  // top right
      {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},  // bottom left
      {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},  // bottom right
      {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},  // tee right
      {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},  // tee left
      {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},  // tee down
      {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},  // tee up
      {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},  // cross
  };
  for (const auto& [byte, line] : kLines) lines[byte] = line;
  return lines;
}();

// Symbols the DEC special graphics set holds, for a character set that lacks them.
constexpr std::pair<uint8_t, char> kDecSymbols[] = {
    {0x04, '`'},  // ◆
    {0x9C, '}'},  // £
    {0xE3, '{'},  // π
    {0xF1, 'g'},  // ±
    {0xF2, 'z'},  // ≥
    {0xF3, 'y'},  // ≤
    {0xF8, 'f'},  // °
    {0xF9, '~'},  // ∙
    {0xFA, '~'},  // ·
};

// ASCII stand-ins where a set has nothing closer: blanks, arrows and triangles, and blocks
// as ncurses draws them ("#"; the attribute panel marks a set flag with ■).
constexpr std::pair<uint8_t, char> kAsciiStandIns[] = {
    {0x00, ' '}, {0x10, '>'}, {0x11, '<'}, {0x18, '^'}, {0x19, 'v'}, {0x1A, '>'},
    {0x1B, '<'}, {0x1E, '^'}, {0x1F, 'v'}, {0xFF, ' '}, {0xDB, '#'}, {0xDC, '#'},
    {0xDD, '#'}, {0xDE, '#'}, {0xDF, '#'}, {0xFE, '#'},
};

template <std::size_t N>
char Lookup(const std::pair<uint8_t, char> (&table)[N], uint8_t byte) {
  for (const auto& [key, value] : table) {
    if (key == byte) return value;
  }
  return 0;
}

// A frame glyph drawn with ASCII, where the line-drawing set may not be used.
char AsciiFrame(char line) {
  switch (line) {
    case 'x':
      return '|';
    case 'q':
      return '-';
    case 'a':
      return '#';
    default:
      return '+';
  }
}

// The plain letter of each code page 437 letter from 80h on, for a character set that lacks
// the letter itself: "Åke Öberg" reads as "Ake Oberg" rather than "?ke ?berg". One cell each,
// as the screen layout needs; 0 for the characters that are no letters.
constexpr std::array<char, 128> kPlainLetters = [] {
  std::array<char, 128> letters{};
  constexpr std::string_view kFrom80 = "CueaaaaceeeiiiAAEaAooouuyOU";  // Ç .. Ü
  constexpr std::string_view kFromA0 = "aiounNao";                     // á .. º
  constexpr std::string_view kFromE0 = "asGpSsutFOOd";                 // α .. δ
  for (std::size_t i = 0; i < kFrom80.size(); ++i) letters[i] = kFrom80[i];
  letters[0x9F - 0x80] = 'f';  // ƒ
  for (std::size_t i = 0; i < kFromA0.size(); ++i) letters[0x20 + i] = kFromA0[i];
  for (std::size_t i = 0; i < kFromE0.size(); ++i) letters[0x60 + i] = kFromE0[i];
  letters[0xED - 0x80] = 'f';  // φ
  letters[0xEE - 0x80] = 'e';  // ε
  letters[0xFC - 0x80] = 'n';  // ⁿ
  return letters;
}();

char StandIn(uint8_t byte) {
  const char c = Lookup(kAsciiStandIns, byte);
  if (c != 0) return c;
  if (byte >= 0x80 && kPlainLetters[byte - 0x80] != 0) return kPlainLetters[byte - 0x80];
  return '?';
}

// One iconv conversion direction; closed with the object.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> Convert(std::string_view in) const {
    if (!Valid()) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string input(in);
    char out[32];
    char* in_ptr = input.data();
    std::size_t in_left = input.size();
    char* out_ptr = out;
    std::size_t out_left = sizeof out;
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1))
      return std::nullopt;
    if (iconv(cd_, nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1))
      return std::nullopt;
    return std::string(out, static_cast<std::size_t>(out_ptr - out));
  }

 private:
  iconv_t cd_;
};

std::string Utf32(char32_t c) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
  return bytes;
}

// A character in the target set, unless it has none or it would be a control there.
std::optional<std::string> Encode(const Converter& to_set, char32_t c) {
  std::optional<std::string> bytes = to_set.Convert(Utf32(c));
  if (!bytes || bytes->empty()) return std::nullopt;
  for (unsigned char b : *bytes) {
    if (b < 0x20 || b == 0x7F) return std::nullopt;
  }
  return bytes;
}

std::string EnvironmentLocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "";
}

}  // namespace

std::optional<Charset> ParseCharset(std::string_view name) {
  if (name == "utf8") return Charset::Utf8;
  if (name == "locale") return Charset::Locale;
  if (name == "cp437") return Charset::Cp437;
  return std::nullopt;
}

bool IsUtf8Codeset(std::string_view codeset) {
  std::string folded;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return folded == "utf8";
}

std::string LocaleCodeset() {
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeset;
  }
  // The locale is not installed here (a name brought along over SSH): its name still tells
  // the character set the terminal uses.
  const std::string name = EnvironmentLocaleName();
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return kAsciiCodeset;
  return name.substr(dot + 1, name.find('@', dot) - dot - 1);
}

GlyphSet GlyphSet::Utf8() {
  GlyphSet set;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string glyph(Cp437GlyphUtf8(static_cast<uint8_t>(byte)));
    set.glyphs_[byte] = {glyph, false};
    set.plain_[byte] = glyph;
  }
  set.codeset_ = "UTF-8";
  return set;
}

GlyphSet GlyphSet::Cp437() {
  GlyphSet set;
  set.utf8_ = false;
  set.codeset_ = "CP437";
  for (int byte = 0; byte < 256; ++byte) {
    const bool control = byte < 0x20 || byte == 0x7F;
    const std::string glyph(
        1, control ? StandIn(static_cast<uint8_t>(byte)) : static_cast<char>(byte));
    set.glyphs_[byte] = {glyph, false};
    set.plain_[byte] = glyph;
  }
  for (int i = 0; i < 128; ++i) set.high_bytes_[i] = static_cast<uint8_t>(0x80 + i);
  return set;
}

GlyphSet GlyphSet::Locale(const std::string& codeset) {
  GlyphSet set;
  set.utf8_ = false;
  set.codeset_ = codeset;
  const Converter to_set(codeset.c_str(), "UTF-32LE");
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    std::optional<std::string> own;
    if (byte >= 0x20 && byte < 0x7F) {
      own = std::string(1, static_cast<char>(byte));
    } else {
      own = Encode(to_set, Cp437ToUnicode(b));
    }
    const char frame = kFrameLines[b];
    const char dec_symbol = Lookup(kDecSymbols, b);
    if (frame != 0) {
      set.glyphs_[byte] = {std::string(1, frame), true};
      set.line_drawing_ = true;
    } else if (own) {
      set.glyphs_[byte] = {*own, false};
    } else if (dec_symbol != 0) {
      set.glyphs_[byte] = {std::string(1, dec_symbol), true};
      set.line_drawing_ = true;
    } else {
      set.glyphs_[byte] = {std::string(1, StandIn(b)), false};
    }
    set.plain_[byte] = own ? *own : std::string(1, frame != 0 ? AsciiFrame(frame) : StandIn(b));
  }
  const Converter from_set("UTF-32LE", codeset.c_str());
  for (int i = 0; i < 128; ++i) {
    std::optional<std::string> utf32 =
        from_set.Convert(std::string(1, static_cast<char>(0x80 + i)));
    if (!utf32 || utf32->size() != 4) continue;
    char32_t c = 0;
    for (int k = 3; k >= 0; --k) c = (c << 8) | static_cast<uint8_t>((*utf32)[k]);
    if (std::optional<uint8_t> cp437 = UnicodeToCp437(c); cp437 && *cp437 >= 0x20)
      set.high_bytes_[i] = *cp437;
  }
  return set;
}

GlyphSet GlyphSet::Choose(Charset choice, const std::string& codeset) {
  switch (choice) {
    case Charset::Utf8:
      return Utf8();
    case Charset::Cp437:
      return Cp437();
    case Charset::Locale:
      break;
  }
  return IsUtf8Codeset(codeset) ? Utf8() : Locale(codeset);
}

std::string GlyphSet::Text(std::string_view cp437) const {
  std::string out;
  for (unsigned char c : cp437) out += plain_[c];
  return out;
}

std::string GlyphSet::Unicode(std::u32string_view text) const {
  // Where the set has no multiplication sign, an x reads the same in "80×25".
  auto fallback = [](char32_t c) { return c == U'×' ? std::string("x") : std::string("?"); };
  std::string out;
  if (utf8_) {
    for (char32_t c : text) AppendUtf8(out, c < 0x20 || c == 0x7F ? U'?' : c);
    return out;
  }
  const Converter to_set(codeset_ == "CP437" ? "CP437" : codeset_.c_str(), "UTF-32LE");
  for (char32_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (codeset_ == "CP437") {
      std::optional<uint8_t> byte = UnicodeToCp437(c);
      out += byte && *byte >= 0x80 ? std::string(1, static_cast<char>(*byte)) : fallback(c);
    } else {
      out += Encode(to_set, c).value_or(fallback(c));
    }
  }
  return out;
}

}  // namespace vuvi
