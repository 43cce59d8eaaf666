// The renderer: random screens, attributes and cursors, frame after frame, in each colour mode
// and with both cursor codings, fed to a small terminal model that fails on any byte the
// renderer did not mean to send. After every frame the model shows exactly the virtual
// screen: each cell's glyph and the pen of its attribute, and the cursor where and as asked.

#include "platform/renderer.h"

#include <algorithm>
#include <array>
#include <optional>

#include "fuzz_support.h"
#include "platform/cp437.h"
#include "terminal_model.h"

namespace vuvi::fuzz {
namespace {

// The pen each attribute shows with, from the renderer's own full description of it.
using PenTable = std::array<std::optional<ModelPen>, 256>;

void CheckShows(const TerminalModel& terminal, const Renderer& renderer, const VideoMemory& video,
                const CursorState& cursor, PenTable& pens) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = video.At(column, row);
      const ModelCell& shown = terminal.At(column, row);
      // Black on black is blank on a monochrome adapter.
      const bool blank = renderer.Mode() == ColourMode::Monochrome && (cell.Attr & 0x77) == 0;
      FUZZ_CHECK(shown.Glyph == Cp437GlyphUtf8(blank ? ' ' : cell.Char));
      std::optional<ModelPen>& pen = pens[cell.Attr];
      if (!pen) pen = TerminalModel::PenOf(renderer.SgrOf(cell.Attr));
      FUZZ_CHECK(shown.Pen == *pen);
    }
  }
  const CursorLook look = LookOfShape(cursor.Shape);
  FUZZ_CHECK(terminal.CursorVisible() == (look != CursorLook::Hidden));
  if (look == CursorLook::Hidden) return;
  FUZZ_CHECK(terminal.CursorStyle() == (look == CursorLook::Underline ? 4 : 2));
  FUZZ_CHECK(terminal.Column() == std::clamp(cursor.Column, 1, kScreenColumns));
  FUZZ_CHECK(terminal.Row() == std::clamp(cursor.Row, 1, kScreenRows));
}

}  // namespace
}  // namespace vuvi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvi;
  using namespace vuvi::fuzz;
  FuzzInput in(data, size);
  const uint8_t setup = in.Byte();
  const auto mode = static_cast<ColourMode>(setup % 3);
  const auto codes = (setup & 4) ? CursorCodes::LinuxConsole : CursorCodes::Decscusr;
  Renderer renderer(mode, codes);
  TerminalModel terminal(kScreenColumns, kScreenRows);
  VideoMemory video;
  CursorState cursor;
  PenTable pens;

  for (int frame = 0; frame < 8 && !in.Empty(); ++frame) {
    const uint8_t changes = in.Byte();
    if (changes & 0x80) {
      // A whole screen of one attribute, then scattered cells.
      const uint8_t attr = in.Byte();
      for (Cell& cell : video.Cells) cell.Attr = attr;
    }
    for (int i = 0; i < (changes & 0x7F); ++i) {
      const uint16_t where = in.U16() % (kScreenColumns * kScreenRows);
      const uint8_t runLength = 1 + in.Byte() % 8;
      const uint8_t ch = in.Byte(), attr = in.Byte();
      for (int k = 0; k < runLength && where + k < kScreenColumns * kScreenRows; ++k) {
        video.Cells[where + k] = Cell{static_cast<uint8_t>(ch + k), attr};
      }
    }
    cursor.Column = static_cast<int8_t>(in.Byte());
    cursor.Row = static_cast<int8_t>(in.Byte());
    cursor.Shape = in.U16();
    if (in.Byte() == 0xA5) renderer.Invalidate();
    terminal.Feed(renderer.Render(video, cursor));
    CheckShows(terminal, renderer, video, cursor, pens);
  }
  return 0;
}
