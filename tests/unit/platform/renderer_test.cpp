#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "unit/platform/cp437_expected.h"
#include "unit/platform/fake_terminal.h"

namespace vuvi {
namespace {

using testing::ExpectedGlyph;
using testing::FakePen;
using testing::FakeTerminal;

constexpr CursorState kHidden{1, 1, kHiddenCursor};

VideoMemory Filled(uint8_t ch, uint8_t attr) {
  VideoMemory video;
  for (Cell& cell : video.Cells) cell = Cell{ch, attr};
  return video;
}

// Every cell of the model terminal shows what the frame holds, in the frame's colours.
using GlyphOf = const std::string& (*)(int byte);

void ExpectShows(const FakeTerminal& terminal, const VideoMemory& video, const Renderer& renderer,
                 GlyphOf glyph_of = ExpectedGlyph) {
  std::vector<FakePen> pens;
  for (int attr = 0; attr < 256; ++attr) {
    pens.push_back(FakeTerminal::PenFromSgr(renderer.SgrOf(uint8_t(attr))));
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = video.At(column, row);
      const bool invisible = renderer.Mode() == ColourMode::Monochrome && (cell.Attr & 0x77) == 0;
      const std::string glyph = invisible ? " " : glyph_of(cell.Char);
      ASSERT_EQ(terminal.At(column, row).glyph, glyph) << column << "," << row;
      ASSERT_EQ(terminal.At(column, row).pen, pens[cell.Attr])
          << column << "," << row << " attr " << int(cell.Attr);
    }
  }
}

TEST(Renderer, EveryByteAppearsAsItsGlyph) {
  VideoMemory video = Filled(' ', 0x07);
  for (int byte = 0; byte < 256; ++byte) video.Cells[byte * 3] = Cell{uint8_t(byte), 0x07};
  Renderer renderer;
  FakeTerminal terminal;
  terminal.Feed(renderer.Render(video, kHidden));
  ExpectShows(terminal, video, renderer);
}

TEST(Renderer, HostileBytesNeverReachTheTerminalRaw) {
  // A user name that tries to clear the screen, ring the bell, move the cursor and open a
  // C1 control sequence.
  const std::string hostile =
      "\x1b[2J\x07\x1b]0;x\x07\x9b"
      "31m\r\n\b\x7f\x00\x0e\x0f";
  VideoMemory video = Filled(' ', 0x07);
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    video.At(5 + int(i), 3) = Cell{uint8_t(hostile[i]), 0x1F};
  }
  for (ColourMode mode : {ColourMode::Ansi16, ColourMode::TrueColour, ColourMode::Monochrome}) {
    Renderer renderer(mode);
    const std::string out = renderer.Render(video, kHidden);
    EXPECT_NE(out.find("←[2J•←]0;x•"), std::string::npos);
    FakeTerminal terminal;  // fails on any raw control byte or unknown sequence
    terminal.Feed(out);
    ExpectShows(terminal, video, renderer);
    // Every ESC in the output starts one of the renderer's own sequences.
    for (std::size_t at = out.find('\x1b'); at != std::string::npos;
         at = out.find('\x1b', at + 1)) {
      EXPECT_EQ(out[at + 1], '[');
    }
  }
}

TEST(Renderer, NothingWrittenWhenNothingChanged) {
  const VideoMemory video = Filled('x', 0x1E);
  Renderer renderer;
  EXPECT_FALSE(renderer.Render(video, kHidden).empty());
  EXPECT_EQ(renderer.Render(video, kHidden), "");
  const CursorState visible{10, 5, 0x0607};
  EXPECT_FALSE(renderer.Render(video, visible).empty());
  EXPECT_EQ(renderer.Render(video, visible), "");
  // A hidden cursor that moves is not worth a byte.
  EXPECT_EQ(renderer.Render(video, kHidden), "\x1b[?25l");
  EXPECT_EQ(renderer.Render(video, CursorState{40, 20, kHiddenCursor}), "");
}

TEST(Renderer, OneChangedCellWritesOnlyThatCell) {
  VideoMemory video = Filled(' ', 0x07);
  Renderer renderer;
  renderer.Render(video, kHidden);

  video.At(10, 5).Char = 'X';
  EXPECT_EQ(renderer.Render(video, kHidden), "\x1b[5;10HX");
  // The terminal's cursor now stands right behind it: the next cell needs no move.
  video.At(11, 5).Char = 'Y';
  EXPECT_EQ(renderer.Render(video, kHidden), "Y");
  // A cell further along the row: a short relative move (or the cells between rewritten).
  video.At(14, 5).Char = 'Z';
  EXPECT_EQ(renderer.Render(video, kHidden), "  Z");
  video.At(60, 5).Char = 'W';
  EXPECT_EQ(renderer.Render(video, kHidden), "\x1b[45CW");
  // A colour change is one SGR with only what differs.
  video.At(61, 5) = Cell{'V', 0x0E};
  EXPECT_EQ(renderer.Render(video, kHidden), "\x1b[93mV");
  video.At(1, 1) = Cell{0xC9, 0x0E};
  EXPECT_EQ(renderer.Render(video, kHidden), "\x1b[H╔");
}

int ColourChanges(const std::string& out) {
  int changes = 0;
  for (std::size_t at = out.find("\x1b["); at != std::string::npos;
       at = out.find("\x1b[", at + 1)) {
    const std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && out[end] == 'm') ++changes;
  }
  return changes;
}

// Changed cells in two pens, interleaved along a row: each pen is set once, the one in use
// first, and the terminal shows the frame exactly.
TEST(Renderer, ChangedCellsAreWrittenPenByPen) {
  for (ColourMode mode : {ColourMode::Ansi16, ColourMode::Ansi256, ColourMode::TrueColour}) {
    SCOPED_TRACE(int(mode));
    VideoMemory video = Filled(' ', 0x07);
    Renderer renderer(mode);
    FakeTerminal terminal;
    terminal.Feed(renderer.Render(video, kHidden));
    video.At(40, 3) = Cell{'.', 0x0E};  // leaves yellow in use
    terminal.Feed(renderer.Render(video, kHidden));

    for (int column = 10; column < 20; ++column) {
      video.At(column, 5) = Cell{uint8_t('a' + column - 10), uint8_t(column % 2 ? 0x0F : 0x0E)};
    }
    const std::string out = renderer.Render(video, kHidden);
    terminal.Feed(out);
    ExpectShows(terminal, video, renderer);
    EXPECT_EQ(ColourChanges(out), 1) << out;
    EXPECT_EQ(out.find('\x1b'), 0u);
    EXPECT_EQ(out.find('a'), out.find('H') + 1) << "the yellow cells come first: " << out;

    // White is in use now: the white run needs no colour code, the yellow one a single one.
    for (int column = 10; column < 20; ++column) video.At(column, 7) = Cell{'x', 0x0F};
    for (int column = 20; column < 30; ++column) video.At(column, 7) = Cell{'y', 0x0E};
    const std::string row = renderer.Render(video, kHidden);
    terminal.Feed(row);
    ExpectShows(terminal, video, renderer);
    EXPECT_EQ(ColourChanges(row), 1) << row;
    EXPECT_EQ(row.find("xxxxxxxxxx\x1b["), 7u) << row;
  }
}

// After a full frame the pen in use is the one most cells have, so that a change among them
// (a value over the page's background) needs no colour code, whatever the last row's colour.
TEST(Renderer, FullFrameLeavesTheCommonestPenInUse) {
  for (ColourMode mode :
       {ColourMode::Ansi16, ColourMode::Ansi256, ColourMode::TrueColour, ColourMode::Monochrome}) {
    SCOPED_TRACE(int(mode));
    VideoMemory video = Filled('-', 0x0B);
    for (int column = 1; column <= kScreenColumns; ++column) video.At(column, 25).Attr = 0x70;
    for (int column = 1; column <= 30; ++column) video.At(column, 2).Attr = 0x0E;
    Renderer renderer(mode);
    FakeTerminal terminal;
    terminal.Feed(renderer.Render(video, kHidden));
    ExpectShows(terminal, video, renderer);

    video.At(50, 10).Char = 'Q';
    const std::string step = renderer.Render(video, kHidden);
    EXPECT_EQ(step, "\x1b[10;50HQ");
    terminal.Feed(step);
    ExpectShows(terminal, video, renderer);
  }
}

TEST(Renderer, ColoursFollowTheDosOrder) {
  struct Case {
    uint8_t attr;
    const char* ansi;
    const char* truecolour;
    const char* mono;
  };
  const Case cases[] = {
      {0x07, "0;37;40", "0;38;2;170;170;170;48;2;0;0;0", "0"},
      {0x01, "0;34;40", "0;38;2;0;0;170;48;2;0;0;0", "0;4"},
      {0x0F, "0;97;40", "0;38;2;255;255;255;48;2;0;0;0", "0;1"},
      {0x1E, "0;93;44", "0;38;2;255;255;85;48;2;0;0;170", "0;1"},
      {0x70, "0;30;47", "0;38;2;0;0;0;48;2;170;170;170", "0;7"},
      {0x4F, "0;97;41", "0;38;2;255;255;255;48;2;170;0;0", "0;1"},
      {0x36, "0;33;46", "0;38;2;170;85;0;48;2;0;170;170", "0"},
      {0x8A, "0;92;40;5", "0;38;2;85;255;85;48;2;0;0;0;5", "0;1;5"},
      {0x0D, "0;95;40", "0;38;2;255;85;255;48;2;0;0;0", "0;1"},
      {0x09, "0;94;40", "0;38;2;85;85;255;48;2;0;0;0", "0;1;4"},
      {0x5C, "0;91;45", "0;38;2;255;85;85;48;2;170;0;170", "0;1"},
      {0xF0, "0;30;47;5", "0;38;2;0;0;0;48;2;170;170;170;5", "0;5;7"},
      {0x00, "0;30;40", "0;38;2;0;0;0;48;2;0;0;0", "0"},
  };
  const Renderer ansi(ColourMode::Ansi16), truecolour(ColourMode::TrueColour),
      mono(ColourMode::Monochrome);
  for (const Case& c : cases) {
    EXPECT_EQ(ansi.SgrOf(c.attr), c.ansi) << int(c.attr);
    EXPECT_EQ(truecolour.SgrOf(c.attr), c.truecolour) << int(c.attr);
    EXPECT_EQ(mono.SgrOf(c.attr), c.mono) << int(c.attr);
  }
}

TEST(Renderer, MonochromeHidesBlackOnBlack) {
  VideoMemory video = Filled(' ', 0x07);
  video.At(1, 1) = Cell{'S', 0x00};
  video.At(2, 1) = Cell{'T', 0x08};
  Renderer renderer(ColourMode::Monochrome);
  FakeTerminal terminal;
  const std::string out = renderer.Render(video, kHidden);
  terminal.Feed(out);
  EXPECT_EQ(terminal.At(1, 1).glyph, " ");
  EXPECT_EQ(terminal.At(2, 1).glyph, " ");
  EXPECT_EQ(terminal.At(3, 1).pen, FakePen{}) << "no colour codes in monochrome";
}

TEST(Renderer, CursorShapes) {
  const VideoMemory video = Filled(' ', 0x07);
  Renderer renderer;
  renderer.Render(video, kHidden);
  EXPECT_EQ(renderer.Render(video, CursorState{16, 2, 0x0607}), "\x1b[4 q\x1b[2;16H\x1b[?25h");
  EXPECT_EQ(renderer.Render(video, CursorState{16, 2, 0x0407}), "\x1b[2 q");
  // Two blanks in the pen in use are shorter than a cursor move.
  EXPECT_EQ(renderer.Render(video, CursorState{18, 2, 0x0407}), "  ");
  EXPECT_EQ(renderer.Render(video, CursorState{30, 2, 0x0407}), "\x1b[12C");
  EXPECT_EQ(renderer.Render(video, CursorState{30, 2, 0x2607}), "\x1b[?25l");
  EXPECT_EQ(renderer.Render(video, CursorState{30, 2, 0x0607}), "\x1b[4 q\x1b[?25h");
}

TEST(Renderer, LinuxConsoleCursorShapes) {
  const VideoMemory video = Filled(' ', 0x07);
  Renderer renderer(ColourMode::Ansi16, CursorCodes::LinuxConsole);
  renderer.Render(video, kHidden);
  EXPECT_EQ(renderer.Render(video, CursorState{1, 1, 0x0607}), "\x1b[?2c\x1b[H\x1b[?25h");
  EXPECT_EQ(renderer.Render(video, CursorState{1, 1, 0x0407}), "\x1b[?8c");
}

TEST(Renderer, InvalidateRedrawsEverything) {
  const VideoMemory video = Filled('#', 0x2F);
  Renderer renderer;
  FakeTerminal terminal;
  terminal.Feed(renderer.Render(video, kHidden));
  renderer.Invalidate();
  const std::string again = renderer.Render(video, kHidden);
  FakeTerminal fresh;
  fresh.Feed(again);
  EXPECT_EQ(fresh.Clears(), 1);
  ExpectShows(fresh, video, renderer);
  EXPECT_FALSE(fresh.CursorVisible());
}

// Random frames in a row: after each, the terminal shows exactly the frame, whatever was
// diffed, skipped or rewritten on the way.
TEST(Renderer, RandomFrameSequencesStayExact) {
  for (ColourMode mode :
       {ColourMode::Ansi16, ColourMode::Ansi256, ColourMode::TrueColour, ColourMode::Monochrome}) {
    std::mt19937 random(1992);
    Renderer renderer(mode);
    FakeTerminal terminal;
    VideoMemory video = Filled(' ', 0x07);
    const uint8_t attrs[] = {0x07, 0x0A, 0x0E, 0x70, 0x1F, 0x8C, 0x00, 0x01, 0x4E};
    for (int frame = 0; frame < 150; ++frame) {
      const int changes = frame % 10 == 0 ? 2000 : int(random() % 40);
      for (int i = 0; i < changes; ++i) {
        Cell& cell = video.Cells[random() % video.Cells.size()];
        cell.Char = uint8_t(random() % 256);
        if (random() % 3 == 0) cell.Attr = attrs[random() % std::size(attrs)];
      }
      // Now and then the terminal's contents are lost and the next frame is drawn in full.
      if (frame % 37 == 36) renderer.Invalidate();
      CursorState cursor{int(random() % 80) + 1, int(random() % 25) + 1,
                         uint16_t(random() % 2 ? 0x0607 : kHiddenCursor)};
      terminal.Feed(renderer.Render(video, cursor));
      ExpectShows(terminal, video, renderer);
      if (cursor.Shape != kHiddenCursor) {
        ASSERT_EQ(terminal.CursorX(), cursor.Column);
        ASSERT_EQ(terminal.CursorY(), cursor.Row);
        ASSERT_TRUE(terminal.CursorVisible());
      } else {
        ASSERT_FALSE(terminal.CursorVisible());
      }
    }
  }
}

// What a terminal of each character set shows for the 256 bytes, 16 per row: frames in the
// DEC line-drawing set (double lines as single ones), the set's own characters, "?" where it
// has none, the plain letter where it lacks a letter (Å as A, ß as s), and ASCII stand-ins
// for arrows and blocks.
constexpr const char* kLatin1Rows[16] = {
    " ???◆???????????", "><??¶§??^v><??^v",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~?",
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥?f",  "áíóúñÑªº¿?¬½¼¡«»",  "▒▒▒│┤┤┤┐┐┤│┐┘┘┘┐",
    "└┴┬├─┼├├└┌┴┬├─┼┴", "┴┬┬└└┌┌┼┼┘┌#####",  "aßGπSsµtFOOd?fe?",  "?±≥≤??÷?°··?n²#\u00A0",
};
constexpr const char* kAsciiRows[16] = {
    " ???◆???????????", "><??????^v><??^v",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~?",
    "CueaaaaceeeiiiAA", "EaAooouuyOU?£??f",  "aiounNao????????",  "▒▒▒│┤┤┤┐┐┤│┐┘┘┘┐",
    "└┴┬├─┼├├└┌┴┬├─┼┴", "┴┬┬└└┌┌┼┼┘┌#####",  "asGπSsutFOOd?fe?",  "?±≥≤????°··?n?# ",
};
// CP437 terminals get every byte as itself, apart from the control positions.
constexpr const char* kCp437ControlRows[2] = {" ???????????????", "><??????^v><??^v"};

const std::string& Latin1Glyph(int byte) {
  static const std::vector<std::string> table = [] {
    std::vector<std::string> glyphs;
    for (const char* row : kLatin1Rows) {
      for (std::string& glyph : testing::Utf8Characters(row)) glyphs.push_back(std::move(glyph));
    }
    return glyphs;
  }();
  return table.at(byte);
}

const std::string& AsciiGlyph(int byte) {
  static const std::vector<std::string> table = [] {
    std::vector<std::string> glyphs;
    for (const char* row : kAsciiRows) {
      for (std::string& glyph : testing::Utf8Characters(row)) glyphs.push_back(std::move(glyph));
    }
    return glyphs;
  }();
  return table.at(byte);
}

const std::string& Cp437TerminalGlyph(int byte) {
  static const std::vector<std::string> table = [] {
    std::vector<std::string> glyphs;
    for (const char* row : kCp437ControlRows) {
      for (std::string& glyph : testing::Utf8Characters(row)) glyphs.push_back(std::move(glyph));
    }
    for (int b = 32; b < 256; ++b) glyphs.push_back(b == 0x7F ? "?" : ExpectedGlyph(b));
    return glyphs;
  }();
  return table.at(byte);
}

struct CharsetCase {
  const char* name;
  GlyphSet glyphs;
  testing::FakeCharset terminal;
  GlyphOf glyph_of;
};

std::vector<CharsetCase> CharsetCases() {
  std::vector<CharsetCase> cases;
  cases.push_back({"utf8", GlyphSet::Utf8(), testing::FakeCharset::Utf8, ExpectedGlyph});
  cases.push_back({"cp437", GlyphSet::Cp437(), testing::FakeCharset::Cp437, Cp437TerminalGlyph});
  cases.push_back({"locale ISO-8859-1", GlyphSet::Locale("ISO-8859-1"),
                   testing::FakeCharset::Latin1, Latin1Glyph});
  cases.push_back({"locale ASCII", GlyphSet::Locale("ANSI_X3.4-1968"), testing::FakeCharset::Ascii,
                   AsciiGlyph});
  cases.push_back({"locale with a UTF-8 codeset", GlyphSet::Choose(Charset::Locale, "UTF-8"),
                   testing::FakeCharset::Utf8, ExpectedGlyph});
  return cases;
}

TEST(Renderer, EveryByteInEachCharacterSet) {
  VideoMemory video = Filled(' ', 0x07);
  for (int byte = 0; byte < 256; ++byte)
    video.At(4 + byte % 16, 1 + byte / 16) = Cell{uint8_t(byte), 0x07};
  for (const CharsetCase& c : CharsetCases()) {
    SCOPED_TRACE(c.name);
    Renderer renderer(ColourMode::Ansi16, CursorCodes::Decscusr, c.glyphs);
    FakeTerminal terminal(80, 25, c.terminal);
    const std::string out = renderer.Render(video, kHidden);
    terminal.Feed(out);
    ExpectShows(terminal, video, renderer, c.glyph_of);
    EXPECT_FALSE(terminal.LineDrawing()) << "the frame ends with ASCII selected";
    if (c.terminal == testing::FakeCharset::Cp437) {
      // Byte for byte: the frame holds the code page's own bytes.
      for (int byte = 0x80; byte < 0x100; ++byte)
        EXPECT_NE(out.find(static_cast<char>(byte)), std::string::npos) << byte;
    }
  }
}

TEST(Renderer, RandomFramesStayExactInEachCharacterSet) {
  for (const CharsetCase& c : CharsetCases()) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(437);
    Renderer renderer(ColourMode::Ansi16, CursorCodes::Decscusr, c.glyphs);
    FakeTerminal terminal(80, 25, c.terminal);
    VideoMemory video = Filled(' ', 0x07);
    // Mostly frames and text side by side, so that the line-drawing set comes and goes.
    const uint8_t bytes[] = {0xC4, 0xCD, 0xB3, 'a', 'Q', ' ', 0x84, 0xF8, 0xDB, 0x10, 0x00};
    for (int frame = 0; frame < 100; ++frame) {
      const int changes = frame % 10 == 0 ? 2000 : int(random() % 40);
      for (int i = 0; i < changes; ++i) {
        Cell& cell = video.Cells[random() % video.Cells.size()];
        cell.Char =
            random() % 4 == 0 ? uint8_t(random() % 256) : bytes[random() % std::size(bytes)];
        if (random() % 5 == 0) cell.Attr = random() % 2 ? 0x1E : 0x07;
      }
      terminal.Feed(renderer.Render(video, CursorState{int(random() % 80) + 1, 2, 0x0607}));
      ExpectShows(terminal, video, renderer, c.glyph_of);
      ASSERT_FALSE(terminal.LineDrawing());
    }
  }
}

// The colours each VGA colour goes out as, and the contrast a text keeps in 256 colours: the
// WCAG contrast ratio of the entries sent (xterm's fixed cube and grey ramp values) is at least
// the ratio the same attribute has on a VGA palette, for every foreground on every background.
uint32_t Xterm256(int index) {
  if (index >= 232) return 0x010101u * uint32_t(8 + 10 * (index - 232));
  const int levels[6] = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return uint32_t(levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6]);
}

double RelativeLuminance(uint32_t rgb) {
  double sum = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  for (int k = 0; k < 3; ++k) {
    const double c = double((rgb >> (16 - 8 * k)) & 0xFF) / 255.0;
    sum += weights[k] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double ContrastRatio(uint32_t a, uint32_t b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Renderer, EachVgaColourInEachColourMode) {
  const uint32_t vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                            0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const char* const ansi_fg[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                                   "90", "94", "92", "96", "91", "95", "93", "97"};
  const Renderer ansi(ColourMode::Ansi16), xterm(ColourMode::Ansi256),
      truecolour(ColourMode::TrueColour);
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      SCOPED_TRACE(std::to_string(fg) + " on " + std::to_string(bg));
      const uint8_t attr = uint8_t(fg | bg << 4);
      const FakePen pen16 = FakeTerminal::PenFromSgr(ansi.SgrOf(attr));
      EXPECT_EQ(pen16.fg, ansi_fg[fg]);
      EXPECT_EQ(pen16.bg, std::to_string(40 + std::stoi(ansi_fg[bg]) - 30));
      const FakePen exact = FakeTerminal::PenFromSgr(truecolour.SgrOf(attr));
      auto rgb = [](uint32_t c) {
        return "rgb" + std::to_string(c >> 16) + "," + std::to_string(c >> 8 & 0xFF) + "," +
               std::to_string(c & 0xFF);
      };
      EXPECT_EQ(exact.fg, rgb(vga[fg]));
      EXPECT_EQ(exact.bg, rgb(vga[bg]));
      // 256 colours: fixed entries near the VGA colour, never the themeable first sixteen.
      const FakePen pen256 = FakeTerminal::PenFromSgr(xterm.SgrOf(attr));
      ASSERT_EQ(pen256.fg.rfind("idx", 0), 0u) << pen256.fg;
      ASSERT_EQ(pen256.bg.rfind("idx", 0), 0u) << pen256.bg;
      const int fg_index = std::stoi(pen256.fg.substr(3)),
                bg_index = std::stoi(pen256.bg.substr(3));
      ASSERT_GE(fg_index, 16);
      ASSERT_GE(bg_index, 16);
      for (const auto& [index, colour] : {std::pair{fg_index, vga[fg]}, {bg_index, vga[bg]}}) {
        for (int shift : {16, 8, 0}) {
          EXPECT_LE(std::abs(int(Xterm256(index) >> shift & 0xFF) - int(colour >> shift & 0xFF)),
                    45)
              << index;
        }
      }
      EXPECT_GE(ContrastRatio(Xterm256(fg_index), Xterm256(bg_index)),
                ContrastRatio(vga[fg], vga[bg]));
    }
  }
  // The help texts and the F4 prompt on light grey in stock xterm's 16 colours measured 1.00
  // to 1.26:1; on a VGA card and in 256 colours they read at about 1.9 to 2.3:1.
  for (uint8_t attr : {0x7B, 0x7E, 0x7F, 0x7A}) {
    const FakePen pen = FakeTerminal::PenFromSgr(xterm.SgrOf(attr));
    EXPECT_GE(
        ContrastRatio(Xterm256(std::stoi(pen.fg.substr(3))), Xterm256(std::stoi(pen.bg.substr(3)))),
        1.8)
        << int(attr);
  }
}

}  // namespace
}  // namespace vuvi
