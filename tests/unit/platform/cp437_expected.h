#pragma once
// The glyphs of code page 437 as a PC shows them, 16 per row, written out by hand from the
// character chart (byte 00h shows as a blank, FFh is the no-break space).

#include <string>
#include <string_view>
#include <vector>

namespace vuvi::testing {

inline const char* const kCp437Rows[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",   //
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",   //
    " !\"#$%&'()*+,-./",  //
    "0123456789:;<=>?",   //
    "@ABCDEFGHIJKLMNO",   //
    "PQRSTUVWXYZ[\\]^_",  //
    "`abcdefghijklmno",   //
    "pqrstuvwxyz{|}~⌂",   //
    "ÇüéâäàåçêëèïîìÄÅ",   //
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",   //
    "áíóúñÑªº¿⌐¬½¼¡«»",   //
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",   //
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",   //
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",   //
    "αßΓπΣσµτΦΘΩδ∞φε∩",   //
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

// Splits UTF-8 text into its characters.
inline std::vector<std::string> Utf8Characters(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    out.emplace_back(text.substr(i, length));
    i += length;
  }
  return out;
}

// The expected glyph of a byte, as UTF-8.
inline const std::string& ExpectedGlyph(int byte) {
  static const std::vector<std::string> table = [] {
    std::vector<std::string> glyphs;
    for (const char* row : kCp437Rows) {
      for (std::string& glyph : Utf8Characters(row)) glyphs.push_back(std::move(glyph));
    }
    return glyphs;
  }();
  return table.at(byte);
}

}  // namespace vuvi::testing
