#pragma once
// The virtual 80x25 text screen: one character (code page 437) and one attribute per cell.
// Attribute: foreground in bits 0-3, background in bits 4-6, blink in bit 7.

#include <array>
#include <cstdint>

namespace vuvi {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct Cell {
  uint8_t Char = ' ';
  uint8_t Attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct VideoMemory {
  std::array<Cell, kScreenColumns * kScreenRows> Cells{};

  // Column and row count from 1.
  Cell& At(int column, int row) { return Cells[(row - 1) * kScreenColumns + (column - 1)]; }
  const Cell& At(int column, int row) const {
    return Cells[(row - 1) * kScreenColumns + (column - 1)];
  }
  bool operator==(const VideoMemory&) const = default;
};

// BIOS-style cursor shape: start scan line in the high byte, end scan line in the low byte,
// bit 13 set = cursor off.
constexpr uint16_t kHiddenCursor = 0x2000;
constexpr uint16_t kStartupCursorShape = 0x0607;  // what a colour adapter reports at start-up

struct CursorState {
  int Column = 1;  // absolute, from 1
  int Row = 1;
  uint16_t Shape = kStartupCursorShape;
  bool operator==(const CursorState&) const = default;
};

// How a terminal shows a BIOS cursor shape.
enum class CursorLook { Hidden, Underline, Block };
inline CursorLook LookOfShape(uint16_t shape) {
  if (shape & 0x2000) return CursorLook::Hidden;
  int start = (shape >> 8) & 0x1F;
  int end = shape & 0x1F;
  return (end - start) <= 2 ? CursorLook::Underline : CursorLook::Block;
}

}  // namespace vuvi
