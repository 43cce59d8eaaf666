#include "platform/renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <tuple>

namespace vuvi {
namespace {

constexpr uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// xterm's 256 colours beyond the first 16 are fixed (themes change only those 16): a 6x6x6
// cube and a ramp of 24 greys.
uint32_t XtermRgb(int index) {
  if (index >= 232) {
    const uint32_t grey = static_cast<uint32_t>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
  }
  constexpr uint32_t kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return kLevels[i / 36] << 16 | kLevels[i / 6 % 6] << 8 | kLevels[i % 6];
}

int Distance(uint32_t a, uint32_t b) {
  int sum = 0;
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// Relative luminance as the WCAG contrast ratio defines it.
double Luminance(uint32_t rgb) {
  double sum = 0;
  constexpr double kWeights[3] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double c = static_cast<double>((rgb >> (16 - 8 * i)) & 0xFF) / 255.0;
    sum += kWeights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double Contrast(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The three entries of the cube and grey ramp nearest to a colour, nearest first.
std::array<uint8_t, 3> NearestXterm(uint32_t rgb) {
  std::array<uint8_t, 3> best{};
  std::array<int, 3> distance{INT_MAX, INT_MAX, INT_MAX};
  for (int index = 16; index < 256; ++index) {
    int d = Distance(rgb, XtermRgb(index));
    uint8_t candidate = static_cast<uint8_t>(index);
    for (int k = 0; k < 3; ++k) {
      if (d < distance[k]) {
        std::swap(d, distance[k]);
        std::swap(candidate, best[k]);
      }
    }
  }
  return best;
}

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

std::string CursorPosition(int row, int column) {
  if (row == 1 && column == 1) return "\x1b[H";
  std::string s = "\x1b[" + std::to_string(row);
  if (column != 1) s += ";" + std::to_string(column);
  return s + "H";
}

std::string RelativeMove(int count, char direction) {
  std::string s = "\x1b[";
  if (count != 1) s += std::to_string(count);
  return s + direction;
}

}  // namespace

std::array<std::pair<uint8_t, uint8_t>, 128> Renderer::XtermPairs() {
  static const std::array<std::pair<uint8_t, uint8_t>, 128> pairs = [] {
    std::array<std::pair<uint8_t, uint8_t>, 128> table{};
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        // The nearest pair that keeps the VGA contrast; else the one with the most contrast.
        const double wanted = Contrast(kVgaPalette[fg], kVgaPalette[bg]);
        const std::array<uint8_t, 3> fgs = NearestXterm(kVgaPalette[fg]);
        const std::array<uint8_t, 3> bgs = NearestXterm(kVgaPalette[bg]);
        std::pair<uint8_t, uint8_t> best{fgs[0], bgs[0]};
        int best_distance = INT_MAX;
        double best_contrast = 0;
        for (uint8_t f : fgs) {
          for (uint8_t b : bgs) {
            const double contrast = fg == bg ? wanted : Contrast(XtermRgb(f), XtermRgb(b));
            const int distance =
                Distance(XtermRgb(f), kVgaPalette[fg]) + Distance(XtermRgb(b), kVgaPalette[bg]);
            const bool keeps = contrast >= wanted;
            const bool better = keeps ? best_contrast < wanted || distance < best_distance
                                      : best_contrast < wanted && contrast > best_contrast;
            if (better) {
              best = {f, b};
              best_distance = distance;
              best_contrast = contrast;
            }
          }
        }
        // The same colour on itself stays the same entry (a hidden text stays hidden).
        if (fg == bg) best = {bgs[0], bgs[0]};
        table[fg + 16 * bg] = best;
      }
    }
    return table;
  }();
  return pairs;
}

Renderer::Pen Renderer::PenOf(uint8_t attr) const {
  Pen pen;
  pen.blink = (attr & 0x80) != 0;
  const uint8_t fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  if (mode_ == ColourMode::Ansi256) {
    std::tie(pen.fg, pen.bg) = xterm_pairs_[fg + 16 * bg];
    return pen;
  }
  if (mode_ != ColourMode::Monochrome) {
    pen.fg = fg;
    pen.bg = bg;
    return pen;
  }
  // The monochrome adapter: grey-on-black backgrounds with black text are reverse video,
  // blue (01h) on black is underlined, the intensity bit is bold; everything else is normal.
  if (Invisible(attr)) return Pen{};
  pen.bold = (fg & 0x08) != 0;
  if (bg == 7 && (fg & 0x07) == 0) {
    pen.reverse = true;
  } else if (bg == 0 && (fg & 0x07) == 1) {
    pen.underline = true;
  }
  return pen;
}

bool Renderer::Invisible(uint8_t attr) const {
  return mode_ == ColourMode::Monochrome && (attr & 0x77) == 0;
}

void Renderer::AppendColour(std::string& out, int base, uint8_t colour) const {
  if (mode_ == ColourMode::Ansi256) {
    out += base == 30 ? "38;5;" : "48;5;";
    AppendNumber(out, colour);
    return;
  }
  if (mode_ == ColourMode::TrueColour) {
    const uint32_t rgb = kVgaPalette[colour];
    out += base == 30 ? "38;2;" : "48;2;";
    AppendNumber(out, (rgb >> 16) & 0xFF);
    out += ';';
    AppendNumber(out, (rgb >> 8) & 0xFF);
    out += ';';
    AppendNumber(out, rgb & 0xFF);
    return;
  }
  // DOS numbers its colours blue-green-red, ANSI red-green-blue. Bright foregrounds use the
  // aixterm codes 90-97; backgrounds are never bright.
  constexpr uint8_t kDosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int ansi = kDosToAnsi[colour & 7];
  AppendNumber(out, colour < 8 ? base + ansi : base + 60 + ansi);
}

void Renderer::AppendFullPen(std::string& out, const Pen& pen) const {
  out += '0';
  if (mode_ != ColourMode::Monochrome) {
    out += ';';
    AppendColour(out, 30, pen.fg);
    out += ';';
    AppendColour(out, 40, pen.bg);
  }
  if (pen.bold) out += ";1";
  if (pen.underline) out += ";4";
  if (pen.blink) out += ";5";
  if (pen.reverse) out += ";7";
}

std::string Renderer::SgrOf(uint8_t attr) const {
  std::string s;
  AppendFullPen(s, PenOf(attr));
  return s;
}

void Renderer::AppendPenChange(std::string& out, const Pen& to) {
  if (terminal_.pen && *terminal_.pen == to) return;
  out += "\x1b[";
  std::string full;
  AppendFullPen(full, to);
  if (!terminal_.pen) {
    out += full;
  } else {
    const Pen& from = *terminal_.pen;
    std::string parts;
    auto add = [&parts](std::string_view code) {
      if (!parts.empty()) parts += ';';
      parts += code;
    };
    if (from.fg != to.fg && mode_ != ColourMode::Monochrome) {
      std::string c;
      AppendColour(c, 30, to.fg);
      add(c);
    }
    if (from.bg != to.bg && mode_ != ColourMode::Monochrome) {
      std::string c;
      AppendColour(c, 40, to.bg);
      add(c);
    }
    if (from.bold != to.bold) add(to.bold ? "1" : "22");
    if (from.underline != to.underline) add(to.underline ? "4" : "24");
    if (from.blink != to.blink) add(to.blink ? "5" : "25");
    if (from.reverse != to.reverse) add(to.reverse ? "7" : "27");
    // A reset and the whole pen may be shorter than taking back a few attributes.
    out += full.size() < parts.size() ? full : parts;
  }
  out += 'm';
  terminal_.pen = to;
}

void Renderer::MoveTo(std::string& out, const VideoMemory& video, int column, int row) {
  if (terminal_.row == row && terminal_.column == column) return;
  std::string best = CursorPosition(row, column);
  bool fill_gap = false;
  if (terminal_.row == row && terminal_.column >= 1 && terminal_.column <= kScreenColumns) {
    if (column > terminal_.column) {
      std::string forward = RelativeMove(column - terminal_.column, 'C');
      if (forward.size() < best.size()) best = forward;
      // Writing the cells in between again may be shorter than any move: they show what
      // they hold already, so this works when they share the pen in use.
      if (terminal_.pen) {
        std::size_t cost = 0;
        bool same_pen = true;
        for (int c = terminal_.column; c < column && same_pen; ++c) {
          const Cell& cell = video.At(c, row);
          const OutputGlyph& glyph = glyphs_.Of(GlyphByte(cell));
          same_pen =
              PenOf(cell.Attr) == *terminal_.pen && glyph.LineDrawing == terminal_.line_drawing;
          cost += glyph.Bytes.size();
        }
        if (same_pen && cost <= best.size()) fill_gap = true;
      }
    } else {
      std::string back = RelativeMove(terminal_.column - column, 'D');
      if (back.size() < best.size()) best = back;
    }
  }
  if (terminal_.row == row && terminal_.column != 0 && column == 1 && !fill_gap) best = "\r";
  if (terminal_.row != 0 && row == terminal_.row + 1 && terminal_.column != 0 && column == 1)
    best = "\r\n";
  if (fill_gap) {
    for (int c = terminal_.column; c < column; ++c)
      out += glyphs_.Of(GlyphByte(video.At(c, row))).Bytes;
  } else {
    out += best;
  }
  terminal_.row = row;
  terminal_.column = column;
}

void Renderer::WriteCell(std::string& out, const Cell& cell) {
  AppendPenChange(out, PenOf(cell.Attr));
  const OutputGlyph& glyph = glyphs_.Of(GlyphByte(cell));
  SelectLineDrawing(out, glyph.LineDrawing);
  out += glyph.Bytes;
  terminal_.column = terminal_.column >= kScreenColumns ? kScreenColumns + 1 : terminal_.column + 1;
}

void Renderer::SelectLineDrawing(std::string& out, bool on) {
  if (on == terminal_.line_drawing) return;
  out += on ? "\x1b(0" : "\x1b(B";
  terminal_.line_drawing = on;
}

std::string Renderer::Render(const VideoMemory& video, const CursorState& cursor) {
  std::string out;
  RenderInto(out, video, cursor);
  return out;
}

void Renderer::DrawCells(std::string& out, const VideoMemory& video,
                         const std::vector<int>& order) {
  for (int index : order) {
    const int column = index % kScreenColumns + 1, row = index / kScreenColumns + 1;
    MoveTo(out, video, column, row);
    WriteCell(out, video.At(column, row));
  }
  // Between frames the terminal is left with ASCII selected, whatever comes next.
  SelectLineDrawing(out, false);
}

void Renderer::PlaceCursor(std::string& out, const VideoMemory& video, const CursorState& cursor) {
  const CursorLook look = LookOfShape(cursor.Shape);
  if (look == CursorLook::Hidden) {
    if (terminal_.cursor_visible != false) {
      out += "\x1b[?25l";
      terminal_.cursor_visible = false;
    }
    return;
  }
  if (terminal_.cursor_look != look) {
    terminal_.cursor_shape_sent = true;
    if (cursor_codes_ == CursorCodes::LinuxConsole) {
      out += look == CursorLook::Underline ? "\x1b[?2c" : "\x1b[?8c";
    } else {
      out += look == CursorLook::Underline ? "\x1b[4 q" : "\x1b[2 q";
    }
    terminal_.cursor_look = look;
  }
  const int column = std::clamp(cursor.Column, 1, kScreenColumns);
  const int row = std::clamp(cursor.Row, 1, kScreenRows);
  MoveTo(out, video, column, row);
  if (terminal_.cursor_visible != true) {
    out += "\x1b[?25h";
    terminal_.cursor_visible = true;
  }
}

Renderer::Pen Renderer::CommonPen(const VideoMemory& video) const {
  std::array<int, 256> cells{};
  for (const Cell& cell : video.Cells) ++cells[cell.Attr];
  // Attributes that look alike share a pen (in monochrome most of them do).
  std::vector<std::pair<Pen, int>> pens;
  for (int attr = 0; attr < 256; ++attr) {
    if (cells[attr] == 0) continue;
    const Pen pen = PenOf(static_cast<uint8_t>(attr));
    auto same =
        std::find_if(pens.begin(), pens.end(), [&](const auto& p) { return p.first == pen; });
    if (same == pens.end()) {
      pens.emplace_back(pen, cells[attr]);
    } else {
      same->second += cells[attr];
    }
  }
  return std::max_element(pens.begin(), pens.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

std::vector<int> Renderer::GroupedByPen(const VideoMemory& video,
                                        const std::vector<int>& changed) const {
  std::vector<Pen> pens;  // in the order they are drawn
  std::vector<std::vector<int>> cells;
  if (terminal_.pen) {
    pens.push_back(*terminal_.pen);
    cells.emplace_back();
  }
  for (int index : changed) {
    const Pen pen = PenOf(video.Cells[static_cast<std::size_t>(index)].Attr);
    const auto at =
        static_cast<std::size_t>(std::find(pens.begin(), pens.end(), pen) - pens.begin());
    if (at == pens.size()) {
      pens.push_back(pen);
      cells.emplace_back();
    }
    cells[at].push_back(index);
  }
  std::vector<int> order;
  order.reserve(changed.size());
  for (const std::vector<int>& group : cells) {
    if (group.size() == changed.size()) return {};  // one pen: the screen order already
    order.insert(order.end(), group.begin(), group.end());
  }
  return order;
}

void Renderer::RenderInto(std::string& out, const VideoMemory& video, const CursorState& cursor) {
  const bool full = !drawn_;
  std::vector<int> changed;
  changed.reserve(full ? video.Cells.size() : 64);
  for (int index = 0; index < static_cast<int>(video.Cells.size()); ++index) {
    const auto i = static_cast<std::size_t>(index);
    if (full || video.Cells[i] != shown_.Cells[i]) changed.push_back(index);
  }
  if (full) {
    // Start from a known state: default colours, cleared screen, cursor at the top left.
    out += "\x1b[0m\x1b[H\x1b[2J";
    if (glyphs_.UsesLineDrawing()) out += "\x1b(B";
    terminal_.line_drawing = false;
    terminal_.row = terminal_.column = 1;
    terminal_.pen.reset();
    if (mode_ == ColourMode::Monochrome) terminal_.pen = Pen{};
    DrawCells(out, video, changed);
    // The next frame most likely changes cells in the screen's most common colours (field
    // values over the page's background): leaving that pen set saves a colour change there,
    // and in 256 colours or truecolour a long one.
    AppendPenChange(out, CommonPen(video));
    PlaceCursor(out, video, cursor);
  } else {
    // The changed cells in screen order, or grouped by pen when that is shorter: each pen is
    // then set once, starting with the one in use.
    const TerminalState before = terminal_;
    const std::vector<int> grouped = GroupedByPen(video, changed);
    std::string in_order;
    DrawCells(in_order, video, changed);
    PlaceCursor(in_order, video, cursor);
    if (!grouped.empty()) {
      const TerminalState after_in_order = terminal_;
      terminal_ = before;
      std::string by_pen;
      DrawCells(by_pen, video, grouped);
      PlaceCursor(by_pen, video, cursor);
      if (by_pen.size() < in_order.size()) {
        in_order.swap(by_pen);
      } else {
        terminal_ = after_in_order;
      }
    }
    out += in_order;
  }
  shown_ = video;
  drawn_ = true;
}

void Renderer::Invalidate() {
  drawn_ = false;
  terminal_.row = terminal_.column = 0;
  terminal_.pen.reset();
  terminal_.cursor_visible.reset();
  terminal_.cursor_look.reset();
}

}  // namespace vuvi
