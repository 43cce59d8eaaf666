/*
 * Checks the code page 437 functions against the hand-written table in cp437_expected.h: the UTF-8
 * glyph of each byte, that no byte maps to a C0 or C1 control, that characters map back to their
 * byte while look-alikes map to the nearest byte and characters without a byte give nullopt, and
 * that whole strings convert glyph by glyph.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include "unit/platform/cp437_expected.h"

namespace vuvi {
namespace {

using testing::ExpectedGlyph;
using testing::Utf8Characters;

TEST(Cp437, EveryByteShowsItsPcGlyph) {
  for (int row = 0; row < 16; ++row) {
    // Each row must hold exactly 16 characters, or the flat index ExpectedGlyph uses would shift
    // every byte after that row.
    ASSERT_EQ(Utf8Characters(testing::kCp437Rows[row]).size(), 16u) << "row " << row;
  }
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(Cp437GlyphUtf8(static_cast<uint8_t>(byte)), ExpectedGlyph(byte))
        << "byte " << std::hex << byte;
  }
}

TEST(Cp437, NoGlyphIsAControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(byte));
    EXPECT_GE(c, 0x20u) << std::hex << byte;
    EXPECT_FALSE(c >= 0x7F && c <= 0x9F) << std::hex << byte;
  }
}

TEST(Cp437, TypedCharactersMapBackToTheirByte) {
  // Byte 0 is left out because it shows the same blank as 20h, so both cannot map back.
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte) << std::hex << byte;
  }
  EXPECT_EQ(UnicodeToCp437(U'ä'), 0x84);
  EXPECT_EQ(UnicodeToCp437(U'Ö'), 0x99);
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);  // look-alike of ß
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'ł'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(0x1F600), std::nullopt);
}

TEST(Cp437, TextBecomesGlyphsWithoutControlBytes) {
  EXPECT_EQ(Cp437ToUtf8(std::string("\x1b[2J\x07\x00Z\x84", 8)), "←[2J• Zä");
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
}

}  // namespace
}  // namespace vuvi
