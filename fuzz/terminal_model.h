#pragma once
// A small terminal for the renderer target: it knows exactly the sequences the renderer means
// to send (cursor position and relative moves, SGR colours and modes, clear, cursor shape and
// visibility) and calls Fail on any other byte that a terminal would act on: a raw C0 or C1
// control, DEL, an unknown or unfinished escape sequence, broken UTF-8, a write past the last
// column or a line feed below the last row.

#include <string>
#include <string_view>
#include <vector>

namespace vuvi::fuzz {

struct ModelPen {
  std::string Fg = "default", Bg = "default";
  bool Bold = false, Underline = false, Blink = false, Reverse = false;
  bool operator==(const ModelPen&) const = default;
};

struct ModelCell {
  std::string Glyph = " ";
  ModelPen Pen;
};

class TerminalModel {
 public:
  TerminalModel(int columns, int rows) : columns_(columns), rows_(rows), cells_(columns * rows) {}

  void Feed(std::string_view bytes);

  // The pen a parameter list (as in ESC [ ... m) makes of the reset pen.
  static ModelPen PenOf(std::string_view params);

  const ModelCell& At(int column, int row) const {
    return cells_[(row - 1) * columns_ + (column - 1)];
  }
  int Column() const { return x_; }
  int Row() const { return y_; }
  bool CursorVisible() const { return cursor_visible_; }
  // 4 underline, 2 block (DECSCUSR numbering); 0 before any was set.
  int CursorStyle() const { return cursor_style_; }

 private:
  static void ApplySgr(ModelPen& pen, std::string_view params);
  size_t Sequence(std::string_view bytes, size_t start);
  size_t Glyph(std::string_view bytes, size_t start);

  int columns_, rows_;
  std::vector<ModelCell> cells_;
  int x_ = 1, y_ = 1;
  ModelPen pen_;
  bool cursor_visible_ = true;
  int cursor_style_ = 0;
};

}  // namespace vuvi::fuzz
