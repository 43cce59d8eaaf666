// Build-time tool: turns readable screen layouts into crunched screen images and writes them
// as C++ arrays.
//
//   cruncher <out.h> <out.cpp> { <ArrayName> <layout.txt> <attributes.txt> }...
//
// A layout file holds the screen rows in UTF-8, 80 characters each; every character must have
// a code-page-437 glyph. Its attribute file holds one line per row with one hexadecimal digit
// per cell: the foreground colour on black. Lines starting with "# " are comments in both.
//
// The crunched image is a byte stream decoded cell by cell from row 1, column 1: 0-15 set the
// foreground (and clear blink), 16-23 the background, 24 starts the next row, 25 n writes n+1
// blanks, 26 n c writes n+1 copies of c, 27 toggles blink, 28-255 are characters. The images
// written here are decoded again and compared with the layout before anything is written.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 80;
constexpr int kMaxRows = 25;

// Unicode code point of every code-page-437 byte (the glyphs of 01h-1Fh and 7Fh included).
constexpr std::array<char32_t, 256> kCodePage437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

struct Cell {
  uint8_t Char = ' ';
  uint8_t Attr = 0;
  bool operator==(const Cell&) const = default;
};

struct Page {
  std::string Name;
  std::vector<Cell> Cells;  // row by row, 80 per row
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + ": " + what);
}

std::vector<std::string> ReadRows(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot open");
  std::vector<std::string> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("# ", 0) == 0 || line == "#") continue;
    rows.push_back(line);
  }
  if (rows.empty() || rows.size() > kMaxRows) Fail(path, "needs 1 to 25 rows");
  return rows;
}

std::vector<char32_t> DecodeUtf8(const std::string& text, const std::string& where) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80           ? 0
                : (lead >> 5) == 0x06 ? 1
                : (lead >> 4) == 0x0E ? 2
                : (lead >> 3) == 0x1E ? 3
                                      : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
      Fail(where, "invalid UTF-8");
    }
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) Fail(where, "invalid UTF-8");
      cp = (cp << 6) | (next & 0x3F);
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

uint8_t ToCodePage437(char32_t cp, const std::string& where) {
  for (size_t b = 1; b < kCodePage437.size(); ++b) {
    if (kCodePage437[b] == cp) return static_cast<uint8_t>(b);
  }
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  Fail(where, std::string("character ") + code + " has no code-page-437 glyph");
}

Page ReadPage(const std::string& name, const std::string& layoutPath, const std::string& attrPath) {
  const std::vector<std::string> layout = ReadRows(layoutPath);
  const std::vector<std::string> attrs = ReadRows(attrPath);
  if (layout.size() != attrs.size()) Fail(attrPath, "row count differs from the layout");
  Page page{name, {}};
  for (size_t row = 0; row < layout.size(); ++row) {
    const std::string where = layoutPath + ":" + std::to_string(row + 1);
    const std::vector<char32_t> chars = DecodeUtf8(layout[row], where);
    if (chars.size() != kColumns) Fail(where, "row is not 80 characters wide");
    if (attrs[row].size() != kColumns)
      Fail(attrPath + ":" + std::to_string(row + 1), "row is not 80 attribute digits wide");
    for (int column = 0; column < kColumns; ++column) {
      const char digit = attrs[row][column];
      int fg = digit >= '0' && digit <= '9'   ? digit - '0'
               : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                              : -1;
      if (fg < 0) Fail(attrPath + ":" + std::to_string(row + 1), "not a hexadecimal digit");
      page.Cells.push_back(Cell{ToCodePage437(chars[column], where), static_cast<uint8_t>(fg)});
    }
  }
  return page;
}

// Emits the codes that turn the decoder's attribute from current into wanted.
void EmitAttribute(std::vector<uint8_t>& out, uint8_t& current, uint8_t wanted) {
  if (current == wanted) return;
  // A foreground code also clears blink, so it comes first.
  if ((current & 0x0F) != (wanted & 0x0F) || ((current & 0x80) && !(wanted & 0x80))) {
    out.push_back(wanted & 0x0F);
    current = static_cast<uint8_t>((current & 0x70) | (wanted & 0x0F));
  }
  if ((current & 0x70) != (wanted & 0x70)) {
    out.push_back(static_cast<uint8_t>(16 + ((wanted >> 4) & 0x07)));
    current = static_cast<uint8_t>((current & 0x8F) | (wanted & 0x70));
  }
  if ((current & 0x80) != (wanted & 0x80)) {
    out.push_back(27);
    current ^= 0x80;
  }
}

// Emits count copies of one character in the current attribute, as compactly as the codes
// allow: blanks as runs from two on, other characters as runs from four on. Characters below
// 28 collide with the codes and always go as runs.
void EmitRun(std::vector<uint8_t>& out, uint8_t ch, int count) {
  while (count > 0) {
    const int n = count < 256 ? count : 256;
    count -= n;
    if (ch == ' ' && n >= 2) {
      out.insert(out.end(), {25, static_cast<uint8_t>(n - 1)});
    } else if (ch < 28 || n >= 4) {
      out.insert(out.end(), {26, static_cast<uint8_t>(n - 1), ch});
    } else {
      out.insert(out.end(), static_cast<size_t>(n), ch);
    }
  }
}

std::vector<uint8_t> Crunch(const std::vector<Cell>& cells) {
  std::vector<uint8_t> out;
  uint8_t attr = 0;
  for (size_t i = 0; i < cells.size();) {
    size_t end = i + 1;
    while (end < cells.size() && cells[end] == cells[i]) ++end;
    EmitAttribute(out, attr, cells[i].Attr);
    EmitRun(out, cells[i].Char, static_cast<int>(end - i));
    i = end;
  }
  return out;
}

std::vector<Cell> Uncrunch(const std::vector<uint8_t>& image, size_t cellCount) {
  std::vector<Cell> cells(static_cast<size_t>(kColumns) * kMaxRows);
  uint8_t attr = 0;
  size_t pos = 0;
  size_t lineStart = 0;
  auto put = [&](uint8_t ch) {
    if (pos < cells.size()) cells[pos] = Cell{ch, attr};
    ++pos;
  };
  for (size_t i = 0; i < image.size(); ++i) {
    const uint8_t b = image[i];
    if (b <= 15) {
      attr = static_cast<uint8_t>((attr & 0x70) | b);
    } else if (b <= 23) {
      attr = static_cast<uint8_t>((attr & 0x8F) | ((b - 16) << 4));
    } else if (b == 24) {
      lineStart += kColumns;
      pos = lineStart;
    } else if (b == 25 && i + 1 < image.size()) {
      for (int n = image[++i]; n >= 0; --n) put(' ');
    } else if (b == 26 && i + 2 < image.size()) {
      const int n = image[++i];
      const uint8_t ch = image[++i];
      for (int k = n; k >= 0; --k) put(ch);
    } else if (b == 27) {
      attr ^= 0x80;
    } else {
      put(b);
    }
  }
  cells.resize(cellCount);
  return cells;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) Fail(path, "cannot write");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 3) % 3 != 0) {
    std::fprintf(stderr, "usage: %s out.h out.cpp {Name layout.txt attributes.txt}...\n", argv[0]);
    return 2;
  }
  try {
    std::ostringstream header;
    std::ostringstream source;
    header
        << "#pragma once\n// Generated by the cruncher tool from the page layouts; do not edit.\n\n"
           "#include <array>\n#include <cstdint>\n\nnamespace vuvi {\n\n";
    source << "// Generated by the cruncher tool from the page layouts; do not edit.\n\n"
              "#include \"screen/page_images.h\"\n\nnamespace vuvi {\n";
    for (int arg = 3; arg < argc; arg += 3) {
      const Page page = ReadPage(argv[arg], argv[arg + 1], argv[arg + 2]);
      const std::vector<uint8_t> image = Crunch(page.Cells);
      if (Uncrunch(image, page.Cells.size()) != page.Cells) {
        Fail(page.Name, "crunched image does not decode to the layout");
      }
      header << "// " << page.Cells.size() / kColumns << " rows from row 1.\n"
             << "extern const std::array<uint8_t, " << image.size() << "> " << page.Name << ";\n";
      source << "\nconst std::array<uint8_t, " << image.size() << "> " << page.Name << " = {";
      for (size_t i = 0; i < image.size(); ++i) {
        source << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(image[i]) << ",";
      }
      source << "\n};\n";
    }
    header << "\n}  // namespace vuvi\n";
    source << "\n}  // namespace vuvi\n";
    WriteFile(argv[1], header.str());
    WriteFile(argv[2], source.str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cruncher: %s\n", error.what());
    return 1;
  }
  return 0;
}
