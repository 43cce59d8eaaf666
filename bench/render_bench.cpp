// Bytes the terminal gets for a frame that changes n cells, against a full repaint.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/renderer.h"

namespace {

using vuvi::Cell;
using vuvi::CursorState;
using vuvi::Renderer;
using vuvi::VideoMemory;

// One cursor state for every frame, so only the cells differ between renders.
constexpr CursorState kHidden{1, 1, vuvi::kHiddenCursor};

// A screen like a record page: a double frame, labels and values in several colours.
VideoMemory RecordLikePage() {
  VideoMemory video;
  for (int row = 1; row <= vuvi::kScreenRows; ++row) {
    for (int column = 1; column <= vuvi::kScreenColumns; ++column) {
      Cell& cell = video.At(column, row);
      // Rows 1 and 24 and columns 1 and 80 are frame, and this test comes first, so row 25 keeps
      // frame cells at its two ends.
      const bool frame = row == 1 || row == 24 || column == 1 || column == 80;
      if (frame) {
        cell = Cell{uint8_t(row == 1 || row == 24 ? 0xCD : 0xBA), 0x0A};
      } else if (row == 25) {
        // The string has 21 characters, so column % 21 stays in range.
        cell = Cell{uint8_t("1 Help 2 Edit 3 Quest"[column % 21]), 0x70};
      } else if (column < 15) {
        cell = Cell{uint8_t('A' + (row + column) % 26), 0x0B};
      } else {
        cell = Cell{uint8_t('a' + (row * column) % 26), 0x07};
      }
    }
  }
  return video;
}

// The same page with n cells changed, spread over the screen.
VideoMemory WithChanges(const VideoMemory& page, int n) {
  VideoMemory changed = page;
  // With an 80×25 page (2,000 cells), n = 10 gives stride 200 and changes cells 0, 200 … 1800; n
  // must be between 1 and the cell count.
  const int stride = int(changed.Cells.size()) / n;
  for (int i = 0; i < n; ++i) {
    Cell& cell = changed.Cells[i * stride];
    // Toggling between two letters makes sure the character differs even where it was already 'x'.
    cell.Char = cell.Char == 'x' ? 'y' : 'x';
    // Every third changed cell also gets a new attribute, so colour changes are part of the count.
    if (i % 3 == 0) cell.Attr = 0x1E;
  }
  return changed;
}

void BM_ChangedCells(benchmark::State& state) {
  const int n = int(state.range(0));
  const VideoMemory page = RecordLikePage();
  const VideoMemory changed = WithChanges(page, n);
  Renderer renderer;
  // The first render gives the renderer a previous frame, and the loop then alternates the two
  // pages, so each render differs by exactly the n cells.
  renderer.Render(page, kHidden);
  std::size_t bytes = 0;
  bool flip = false;
  for (auto _ : state) {
    std::string out = renderer.Render(flip ? page : changed, kHidden);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
    flip = !flip;
  }
  // A renderer with no previous frame draws everything, which gives the full-repaint size of the
  // changed page.
  Renderer fresh;
  state.counters["bytes"] = double(bytes);
  state.counters["full_repaint_bytes"] = double(fresh.Render(changed, kHidden).size());
  state.counters["cells"] = n;
}
BENCHMARK(BM_ChangedCells)->Arg(1)->Arg(10)->Arg(100)->Arg(2000);

void BM_FullRepaint(benchmark::State& state) {
  const VideoMemory page = RecordLikePage();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new renderer each pass keeps every render a full repaint.
    Renderer renderer;
    std::string out = renderer.Render(page, kHidden);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_FullRepaint);

void BM_UnchangedFrame(benchmark::State& state) {
  const VideoMemory page = RecordLikePage();
  Renderer renderer;
  renderer.Render(page, kHidden);
  for (auto _ : state) {
    std::string out = renderer.Render(page, kHidden);
    benchmark::DoNotOptimize(out.data());
  }
  // The size of the output for a frame identical to the last one.
  state.counters["bytes"] = double(renderer.Render(page, kHidden).size());
}
BENCHMARK(BM_UnchangedFrame);

}  // namespace
