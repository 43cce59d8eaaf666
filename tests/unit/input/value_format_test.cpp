/*
 * Checks the text conversions of value_format: number parsing in decimal and $-hex, integer and
 * flag formatting, ASCII and limited code page 437 case rules, and name capitalizing. It also
 * checks dates, stored as month-day-year with '-' and shown as day.month.year with '.', and times
 * read by character position.
 */
#include "input/value_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vuvi {
namespace {

// Leading blanks are skipped, but trailing blanks, tabs, inner blanks and a "0x" prefix all fail.
// "$" marks hex, which may follow a sign and is limited by value rather than digit count, so
// $FFFFFFFF wraps to -1 while nine digits with a leading zero still fit. Decimal must fit int32
// before the sign is applied, so -2147483648 fails, although $80000000 gives INT32_MIN.
TEST(ReadNumberTest, ReadsDecimalAndHexWithTheirLimits) {
  struct Case {
    std::string text;
    std::optional<int32_t> value;
  };
  const Case cases[] = {
      {"42", 42},
      {"   42", 42},
      {"42 ", std::nullopt},
      {"+7", 7},
      {"-1", -1},
      {"007", 7},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$000000001", 1},
      {"$100000000", std::nullopt},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483647", -2147483647},
      {"-2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"-$", std::nullopt},
      {"$G", std::nullopt},
      {"1a", std::nullopt},
      {"1.5", std::nullopt},
      {"- 1", std::nullopt},
      {"0x10", std::nullopt},
      {"\t1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ValueFormatTest, IntToStr) {
  EXPECT_EQ(IntToStr(-32000), "-32000");
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(65535), "65535");
  EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
}

// Returns the default when ReadNumber fails, and otherwise keeps the low 16 bits as a signed
// value: 70000 - 65536 = 4464.
TEST(ValueFormatTest, StrToIntDefKeepsTheLow16Bits) {
  EXPECT_EQ(StrToIntDef(" 42", 9), 42);
  EXPECT_EQ(StrToIntDef("42 ", 9), 9);
  EXPECT_EQ(StrToIntDef("$1F", 9), 31);
  EXPECT_EQ(StrToIntDef("-1", 9), -1);
  EXPECT_EQ(static_cast<uint16_t>(StrToIntDef("-1", 9)), 0xFFFF);
  EXPECT_EQ(StrToIntDef("70000", 9), 4464);
  EXPECT_EQ(StrToIntDef("abc", 0), 0);
  EXPECT_EQ(StrToIntDef("", -5), -5);
}

// TwoDigits pads to two digits but never cuts. FlagsToText writes bit 0 first: 0x05 sets bits 0
// and 2, giving "X-X-----", and 129 sets bits 0 and 7.
TEST(ValueFormatTest, TwoDigitsAndFlags) {
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(12), "12");
  EXPECT_EQ(TwoDigits(123), "123");
  EXPECT_EQ(FlagsToText(0), "--------");
  EXPECT_EQ(FlagsToText(129), "X------X");
  EXPECT_EQ(FlagsToText(0x05), "X-X-----");
  EXPECT_EQ(FlagsToText(0xFF), "XXXXXXXX");
}

TEST(ValueFormatTest, OneCharacterCaseRulesAreAsciiOnly) {
  EXPECT_EQ(LoCase('A'), 'a');
  EXPECT_EQ(LoCase('Z'), 'z');
  EXPECT_EQ(LoCase('a'), 'a');
  EXPECT_EQ(LoCase('@'), '@');
  EXPECT_EQ(LoCase('\x8E'), '\x8E');
  EXPECT_EQ(UpCaseAscii('a'), 'A');
  EXPECT_EQ(UpCaseAscii('z'), 'Z');
  EXPECT_EQ(UpCaseAscii('{'), '{');
  EXPECT_EQ(UpCaseAscii('\x84'), '\x84');
}

TEST(ValueFormatTest, UpperCaseFoldsAsciiAndFourNordicLetters) {
  EXPECT_EQ(UpperCase("\x86ke"),
            "\x8F"
            "KE");  // åke -> ÅKE
  EXPECT_EQ(UpperCase("\x84\x94\x86\x81"), "\x8E\x99\x8F\x9A");
  EXPECT_EQ(UpperCase("mary-Ann 3"), "MARY-ANN 3");
  EXPECT_EQ(UpperCase(""), "");
  // Every other byte stays, including other accented letters and the already upper ones.
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    // Only a..z and the four lowercase bytes of the first cases fold. UpperCaseChar must agree
    // with UpperCase on all 256 bytes.
    bool folds = (c >= 'a' && c <= 'z') || c == 0x84 || c == 0x94 || c == 0x86 || c == 0x81;
    if (!folds) {
      EXPECT_EQ(UpperCase(std::string(1, ch)), std::string(1, ch)) << c;
    }
    EXPECT_EQ(UpperCaseChar(ch), UpperCase(std::string(1, ch))[0]) << c;
  }
}

// Each word gets an upper first letter and lower letters after it, and '-', '.' and blanks start
// new words. Bytes above 127 are left as they are but do not start a new word, so the letters
// after \x84 or \x8E are not capitalized.
TEST(ValueFormatTest, CapitalizeName) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"mary-ann o.brien", "Mary-Ann O.Brien"},
      {"JOHN SMITH", "John Smith"},
      {"\x84ke", "\x84ke"},
      {"", ""},
      {"a", "A"},
      {"  x", "  X"},
      {"van DER berg", "Van Der Berg"},
      {"j\x8E"
       "RG",
       "J\x8E"
       "rg"},
  };
  for (const Case& c : cases) EXPECT_EQ(CapitalizeName(c.in), c.out) << c.in;
}

TEST(ValueFormatTest, DatesAndTimes) {
  struct Case {
    std::string stored, shown;
  };
  const Case shownDates[] = {
      {"12-24-90", "24.12.90"}, {"", "00.00.00"},         {"01-02-03", "02.01.03"},
      {"ab-cd-ef", "00.00.00"}, {"12-24-9", "24.12.09"},  {"12-24", "24.12.00"},
      {"1 -2 -3 ", "00.00.00"}, {" 1- 2- 3", "02.01.03"},
  };
  // ShownDate reorders the '-' parts to day.month.year with two digits each. A part that
  // ReadNumber rejects, such as "1 " with its trailing blank, reads as 00, while leading blanks
  // are accepted.
  for (const Case& c : shownDates) EXPECT_EQ(ShownDate(c.stored), c.shown) << c.stored;

  // StoredDate swaps the first two '.' parts and joins them with '-' without checking digits, so
  // missing parts stay empty.
  EXPECT_EQ(StoredDate("24.12.90"), "12-24-90");
  EXPECT_EQ(StoredDate("xx.yy.zz"), "yy-xx-zz");  // no digit is tested
  EXPECT_EQ(StoredDate(""), "--");
  EXPECT_EQ(StoredDate("24.1"), "1-24-");

  // Hours are characters 1-2 ("9:" cannot be read), minutes characters 4-5 ("0").
  EXPECT_EQ(NormalizeTime("9:30"), "00:00");
  EXPECT_EQ(NormalizeTime("9: 30"), "00:30");
  EXPECT_EQ(NormalizeTime("09:30"), "09:30");
  EXPECT_EQ(NormalizeTime(""), "00:00");
  EXPECT_EQ(NormalizeTime("23:5"), "23:05");
  EXPECT_EQ(NormalizeTime("ab:cd"), "00:00");
}

}  // namespace
}  // namespace vuvi
