#pragma once
// Turns the virtual screen into the bytes a terminal needs to show it: only the cells that
// changed since the last frame, with the fewest cursor moves and colour changes, every byte
// as its code page 437 glyph in the terminal's character set (never a control character).
// Pure: it writes nothing itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/charset.h"
#include "platform/video_memory.h"

namespace vuvi {

enum class ColourMode {
  Ansi16,      // the 16 ANSI colours (SGR 30-37, 90-97, 40-47)
  Ansi256,     // the VGA colours as entries of xterm's 256-colour cube and grey ramp (38;5)
  TrueColour,  // the exact VGA palette (SGR 38;2 and 48;2)
  Monochrome,  // attributes as a monochrome display adapter shows them
};

// How the terminal is told the cursor's shape.
enum class CursorCodes {
  Decscusr,      // CSI 4 SP q (underline), CSI 2 SP q (block): xterm and nearly all others
  LinuxConsole,  // CSI ? 2 c, CSI ? 8 c: the Linux console, which would print the q
};

class Renderer {
 public:
  explicit Renderer(ColourMode mode = ColourMode::Ansi16,
                    CursorCodes cursor_codes = CursorCodes::Decscusr,
                    GlyphSet glyphs = GlyphSet::Utf8())
      : mode_(mode),
        cursor_codes_(cursor_codes),
        glyphs_(std::move(glyphs)),
        xterm_pairs_(XtermPairs()) {}

  // The bytes that change what the terminal shows now into this frame and cursor; empty when
  // nothing changed. The first frame (and the first after Invalidate) clears and draws all.
  std::string Render(const VideoMemory& video, const CursorState& cursor);
  // The same, appended to out.
  void RenderInto(std::string& out, const VideoMemory& video, const CursorState& cursor);

  // The terminal's contents are unknown (resized, cleared, shown something else): the next
  // frame is drawn in full.
  void Invalidate();

  ColourMode Mode() const { return mode_; }
  // True once a frame has set the cursor's shape: from then on the terminal's own is gone.
  bool CursorShapeSent() const { return terminal_.cursor_shape_sent; }

  // The SGR parameters (without ESC [ and m) that select this attribute from a reset state,
  // e.g. "0;93;44" for 1Eh in 16 colours.
  std::string SgrOf(uint8_t attr) const;

  // The 256-colour entries standing for each VGA foreground (0-15) on each background (0-7),
  // at index fg + 16 * bg: near entries of the fixed cube and grey ramp, chosen per pair so
  // that the text has at least the contrast it has on a VGA card.
  static std::array<std::pair<uint8_t, uint8_t>, 128> XtermPairs();

 private:
  struct Pen {
    uint8_t fg = 7, bg = 0;
    bool blink = false, bold = false, underline = false, reverse = false;
    bool operator==(const Pen&) const = default;
  };
  Pen PenOf(uint8_t attr) const;
  // In monochrome, black on black shows nothing at all.
  bool Invisible(uint8_t attr) const;
  uint8_t GlyphByte(const Cell& cell) const { return Invisible(cell.Attr) ? ' ' : cell.Char; }

  // What the terminal is set to, as far as this renderer's bytes have put it there.
  struct TerminalState {
    // Where the cursor stands: 0 = unknown; column kScreenColumns + 1 = past the last column
    // (an 80-column terminal may be waiting to wrap).
    int row = 0, column = 0;
    std::optional<Pen> pen;
    bool line_drawing = false;  // the G0 set is DEC line drawing
    std::optional<bool> cursor_visible;
    std::optional<CursorLook> cursor_look;
    bool cursor_shape_sent = false;
  };

  void AppendPenChange(std::string& out, const Pen& to);
  void AppendFullPen(std::string& out, const Pen& pen) const;
  void AppendColour(std::string& out, int base, uint8_t colour) const;
  void MoveTo(std::string& out, const VideoMemory& video, int column, int row);
  void WriteCell(std::string& out, const Cell& cell);
  // Switches the terminal's G0 set between ASCII and DEC line drawing when it must change.
  void SelectLineDrawing(std::string& out, bool on);
  // Writes the cells at these indices of the frame, in this order, and leaves ASCII selected.
  void DrawCells(std::string& out, const VideoMemory& video, const std::vector<int>& order);
  // Shows, hides, shapes and places the cursor.
  void PlaceCursor(std::string& out, const VideoMemory& video, const CursorState& cursor);
  // The pen most cells of the frame are drawn in.
  Pen CommonPen(const VideoMemory& video) const;
  // The changed cells grouped by pen, the pen in use first, then the others in the order they
  // first appear; in screen order within a pen. Empty when all share one pen.
  std::vector<int> GroupedByPen(const VideoMemory& video, const std::vector<int>& changed) const;

  ColourMode mode_;
  CursorCodes cursor_codes_;
  GlyphSet glyphs_;
  // In 256 colours: the palette entries of each foreground and background pair (fg + 16 bg).
  std::array<std::pair<uint8_t, uint8_t>, 128> xterm_pairs_{};
  bool drawn_ = false;  // shown_ holds what the terminal shows
  VideoMemory shown_{};
  TerminalState terminal_;
};

}  // namespace vuvi
