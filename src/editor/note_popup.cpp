/*
 * Shows a modal box of text lines. OpenNote wraps the texts, sizes the popup so its bottom edge
 * moves down one row per line, writes the lines and leaves the popup open. ShowNote then waits for
 * a key and closes the popup. AppendNameLines builds name lines in the same width, for callers to
 * pass in as texts.
 */
#include "editor/note_popup.h"

#include "screen/keys.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

constexpr uint8_t kNoteAttr = 0x70;
constexpr size_t kNoteWidth = 66;

// Each text as lines of at most kNoteWidth characters, broken at the last blank that fits (a
// longer word, such as a path, is cut).
std::vector<std::string> Wrapped(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  for (std::string text : texts) {
    while (text.size() > kNoteWidth) {
      // A blank at position 0 would give an empty piece, so the cut then falls back to kNoteWidth.
      // A blank at the cut is dropped with the piece.
      size_t cut = text.rfind(' ', kNoteWidth);
      if (cut == std::string::npos || cut == 0) cut = kNoteWidth;
      lines.push_back(text.substr(0, cut));
      text.erase(0, text[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(text);
  }
  return lines;
}

}  // namespace

void OpenNote(Screen& screen, const char* title, const std::vector<std::string>& texts) {
  const std::vector<std::string> lines = Wrapped(texts);
  const int rows = static_cast<int>(lines.size()) + 1;
  OpenTextPopup(screen, 5, 8, 76, 9 + rows, title, kNoteAttr, kNoteAttr, kNoteAttr);
  for (const std::string& line : lines) WriteLine(screen, line);
}

void ShowNote(Screen& screen, const char* title, const std::vector<std::string>& texts) {
  OpenNote(screen, title, texts);
  PressAnyKey(screen, kNoteAttr);
  ClosePopup(screen);
}

void AppendNameLines(std::vector<std::string>& lines, const std::vector<const char*>& names) {
  std::string line = " ";
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name = names[i];
    if (i + 1 < names.size()) name += ",";
    // A name joins the current line unless the line already holds one and would pass kNoteWidth. A
    // single longer name still gets a line of its own, so that line can be longer.
    if (line.size() > 1 && line.size() + 1 + name.size() > kNoteWidth) {
      lines.push_back(line);
      line = " ";
    }
    line += ' ';
    line += name;
  }
  lines.push_back(line);
}

}  // namespace vuvi
