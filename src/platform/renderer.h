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
  bool CursorShapeSent() const { return cursor_shape_sent_; }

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

  void AppendPenChange(std::string& out, const Pen& to);
  void AppendFullPen(std::string& out, const Pen& pen) const;
  void AppendColour(std::string& out, int base, uint8_t colour) const;
  void MoveTo(std::string& out, const VideoMemory& video, int column, int row);
  void WriteCell(std::string& out, const Cell& cell);
  // Switches the terminal's G0 set between ASCII and DEC line drawing when it must change.
  void SelectLineDrawing(std::string& out, bool on);

  ColourMode mode_;
  CursorCodes cursor_codes_;
  GlyphSet glyphs_;
  // In 256 colours: the palette entries of each foreground and background pair (fg + 16 bg).
  std::array<std::pair<uint8_t, uint8_t>, 128> xterm_pairs_{};
  bool cursor_shape_sent_ = false;
  bool line_drawing_ = false;  // the terminal has the line-drawing set selected
  bool drawn_ = false;         // shown_ holds what the terminal shows
  VideoMemory shown_{};
  // Where the terminal's cursor stands: 0 = unknown; column kScreenColumns + 1 = past the
  // last column (an 80-column terminal may be waiting to wrap).
  int row_ = 0, column_ = 0;
  std::optional<Pen> pen_;
  std::optional<bool> cursor_visible_;
  std::optional<CursorLook> cursor_look_;
};

}  // namespace vuvi
