/*
 * Holds the Unicode character of each code page 437 byte, their UTF-8 encodings built at compile
 * time, and a sorted reverse table that finds a character's byte by binary search.
 * Utf8ToCp437Shown decodes UTF-8 and maps each character through that table, writing '?' for
 * malformed bytes and for characters with no printable byte.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vuvi {
namespace {

// 00h is a space, 20h-7Eh are their ASCII selves, and 7Fh gets a symbol of its own instead of the
// DEL control.
constexpr std::array<char32_t, 256> kGlyphs = [] {
  constexpr char32_t kLow[32] = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
  };
  constexpr char32_t kHigh[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
      0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
      0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
      0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
      0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
      0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
      0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
      0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
      0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
  };
  std::array<char32_t, 256> glyphs{};
  for (int i = 0; i < 32; ++i) glyphs[i] = kLow[i];
  for (int i = 32; i < 127; ++i) glyphs[i] = static_cast<char32_t>(i);
  glyphs[127] = 0x2302;
  for (int i = 0; i < 128; ++i) glyphs[128 + i] = kHigh[i];
  return glyphs;
}();

// A fixed buffer with a length, so Cp437GlyphUtf8 can return a view into static storage without
// allocating.
struct Utf8Glyph {
  char bytes[4] = {};
  uint8_t size = 0;
};

// Three bytes suffice because every kGlyphs value is below U+10000. Example: U+00E9 gives 0xC0 | 3
// = C3h and 0x80 | 29h = A9h.
constexpr Utf8Glyph EncodeGlyph(char32_t c) {
  Utf8Glyph g;
  if (c < 0x80) {
    g.bytes[0] = static_cast<char>(c);
    g.size = 1;
  } else if (c < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    g.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    g.size = 2;
  } else {
    g.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    g.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    g.size = 3;
  }
  return g;
}

constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = [] {
  std::array<Utf8Glyph, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = EncodeGlyph(kGlyphs[i]);
  return table;
}();

using ReversePair = std::pair<char32_t, uint8_t>;

// Characters above U+007F, sorted for a binary search (the symbols of 01h-1Fh and 7Fh
// included); characters below U+0080 stand for themselves.
constexpr auto kReverse = [] {
  // Extra characters that read like a byte's own glyph; they add entries and replace none.
  constexpr ReversePair kAlikes[] = {
      {0x03B2, 0xE1},  // β for ß
      {0x2126, 0xEA},  // Ω ohm sign
      {0x03BC, 0xE6},  // µ (Greek mu)
      {0x2205, 0xED},  // ∅ for φ
      {0x2208, 0xEE},  // ∈ for ε
      {0x2211, 0xE4},  // ∑ for Σ
  };
  // The size is exact, so no zero pair is left to sort in: 31 for 01h-1Fh, one for 7Fh, 128 high
  // bytes and the alikes. 00h and 20h-7Eh are left out, their characters being below U+0080.
  std::array<ReversePair, 31 + 1 + 128 + std::size(kAlikes)> table{};
  std::size_t n = 0;
  for (int i = 1; i < 32; ++i) table[n++] = {kGlyphs[i], static_cast<uint8_t>(i)};
  table[n++] = {kGlyphs[127], 127};
  for (int i = 128; i < 256; ++i) table[n++] = {kGlyphs[i], static_cast<uint8_t>(i)};
  for (const ReversePair& alike : kAlikes) table[n++] = alike;
  // Pairs order by character, then byte, so lower_bound with byte 0 lands on the first entry for a
  // character.
  std::sort(table.begin(), table.end());
  return table;
}();

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  return kGlyphs[byte];
}

std::string_view Cp437GlyphUtf8(uint8_t byte) {
  const Utf8Glyph& g = kUtf8Glyphs[byte];
  return {g.bytes, g.size};
}

std::optional<uint8_t> UnicodeToCp437(char32_t character) {
  // This includes U+0000-U+001F, which come back as control bytes; Utf8ToCp437Shown replaces
  // results below 20h.
  if (character < 0x80) return static_cast<uint8_t>(character);
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), ReversePair{character, 0});
  if (it == kReverse.end() || it->first != character) return std::nullopt;
  return it->second;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) out.append(Cp437GlyphUtf8(c));
  return out;
}

// Unlike EncodeGlyph, this also writes the four-byte form, for characters from U+10000 on.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace vuvi

namespace vuvi {

std::string Utf8ToCp437Shown(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    // The lead byte's high bits give the length: 110 two, 1110 three, 11110 four; a stray
    // continuation byte or F8h and above gives 0.
    const int length = lead < 0x80         ? 1
                       : (lead >> 5) == 6  ? 2
                       : (lead >> 4) == 14 ? 3
                       : (lead >> 3) == 30 ? 4
                                           : 0;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    // A sequence cut off by the end of the text is invalid, as is one whose following bytes are
    // not 10xxxxxx.
    bool valid = length > 0 && i + static_cast<size_t>(length) <= utf8.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      // Only the lead byte is skipped, so the next byte is decoded afresh: E2h 41h gives '?' then
      // 'A'.
      out += '?';
      ++i;
      continue;
    }
    const std::optional<uint8_t> byte = UnicodeToCp437(c);
    // Example: C3h A9h decodes to U+00E9, found at byte 82h. Characters mapping below 20h are
    // shown as '?', like unmapped ones.
    out += byte && *byte >= 0x20 ? static_cast<char>(*byte) : '?';
    i += static_cast<size_t>(length);
  }
  return out;
}

}  // namespace vuvi
