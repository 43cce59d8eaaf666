#include "screen/popup.h"

#include <algorithm>
#include <array>

#include "screen/text_window.h"

namespace vuvi {

namespace {

constexpr size_t kMaxTitleLength = 63;

// Frame characters: top-left, top line, top-right, left side, right side, bottom-left,
// bottom line, bottom-right.
using FrameSet = std::array<uint8_t, 8>;
constexpr FrameSet kSingleFrame = {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9};
constexpr FrameSet kDoubleFrame = {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC};

// Writes count copies of a cell at the window-relative position (x, y). A run that starts
// outside the window is not written; a run passing the right edge is cut there; runs never wrap.
void PutRun(Screen& screen, int x, int y, Cell cell, int count) {
  const TextWindow& w = screen.Window;
  if (x < 1 || y < 1 || x > w.Width() || y > w.Height()) return;
  int last = std::min(x + count - 1, w.Width());
  for (int column = x; column <= last; ++column)
    screen.Video.At(w.X1 + column - 1, w.Y1 + y - 1) = cell;
}

void PutText(Screen& screen, int x, int y, std::string_view text, uint8_t attr) {
  const TextWindow& w = screen.Window;
  if (x < 1 || y < 1 || x > w.Width() || y > w.Height()) return;
  size_t room = static_cast<size_t>(w.Width() - x + 1);
  for (size_t i = 0; i < std::min(text.size(), room); ++i) {
    screen.Video.At(w.X1 + x - 1 + static_cast<int>(i), w.Y1 + y - 1) =
        Cell{static_cast<uint8_t>(text[i]), attr};
  }
}

void GrowWindow(Screen& screen) {
  TextWindow& w = screen.Window;
  w = TextWindow{w.X1 - 1, w.Y1 - 1, w.X2 + 1, w.Y2 + 1};
}

void ShrinkWindow(Screen& screen) {
  TextWindow& w = screen.Window;
  w = TextWindow{w.X1 + 1, w.Y1 + 1, w.X2 - 1, w.Y2 - 1};
}

// Draws a frame round the current window's edge with the title centred in its top line, then
// makes the frame's interior the current window.
void DrawFrame(Screen& screen, std::string_view title, const FrameSet& frame, uint8_t titleAttr,
               uint8_t frameAttr) {
  const int width = screen.Window.Width();
  const int height = screen.Window.Height();
  const int inner = std::max(width - 2, 0);
  auto put = [&](int x, int y, uint8_t ch, int count) {
    PutRun(screen, x, y, Cell{ch, frameAttr}, count);
  };

  put(1, 1, frame[0], 1);
  put(2, 1, frame[1], inner);
  put(width, 1, frame[2], 1);
  std::string_view shown = title.substr(0, std::min(title.size(), static_cast<size_t>(inner)));
  if (!shown.empty()) {
    PutText(screen, (width - static_cast<int>(shown.size())) / 2 + 1, 1, shown, titleAttr);
  }
  for (int y = 2; y <= height - 1; ++y) {
    put(1, y, frame[3], 1);
    put(width, y, frame[4], 1);
  }
  put(1, height, frame[5], 1);
  put(2, height, frame[6], inner);
  put(width, height, frame[7], 1);
  ShrinkWindow(screen);
}

// Redraws the frame of the top popup: double with its own title colour when it is the active
// one, single in the frame colour when another popup lies over it. The current window is the
// top popup's interior. An unframed top popup has nothing to redraw.
void RedrawTopFrame(Screen& screen, bool active) {
  if (screen.Popups.empty() || !screen.Popups.back().Framed) return;
  const PopupRecord& top = screen.Popups.back();
  GrowWindow(screen);
  if (active) {
    DrawFrame(screen, top.Title, kDoubleFrame, top.TitleAttr, top.FrameAttr);
  } else {
    DrawFrame(screen, top.Title, kSingleFrame, top.FrameAttr, top.FrameAttr);
  }
}

}  // namespace

void OpenPopup(Screen& screen, int x1, int y1, int x2, int y2, std::string_view title,
               int titleAttr, int frameAttr) {
  // Rectangles are the callers' constants; keeping them on the screen makes a wrong one
  // harmless instead of writing outside the screen.
  x1 = std::clamp(x1, 1, kScreenColumns);
  x2 = std::clamp(x2, x1, kScreenColumns);
  y1 = std::clamp(y1, 1, kScreenRows);
  y2 = std::clamp(y2, y1, kScreenRows);

  PopupRecord popup;
  popup.Framed = titleAttr != -1 && frameAttr != -1;
  if (popup.Framed) RedrawTopFrame(screen, false);

  popup.SavedWindow = screen.Window;
  popup.SavedCursorX = WhereX(screen);
  popup.SavedCursorY = WhereY(screen);
  popup.SavedAttr = screen.TextAttr;
  popup.Title = std::string(title.substr(0, std::min(title.size(), kMaxTitleLength)));
  popup.TitleAttr = static_cast<uint8_t>(titleAttr & 0xFF);
  popup.FrameAttr = static_cast<uint8_t>(frameAttr & 0xFF);

  SetWindow(screen, x1, y1, x2, y2);
  popup.SavedArea = SaveRectangle(screen, x1, y1, x2, y2);
  if (popup.Framed) {
    DrawFrame(screen, popup.Title, kDoubleFrame, popup.TitleAttr, popup.FrameAttr);
  }
  screen.Popups.push_back(std::move(popup));
}

void ClosePopup(Screen& screen) {
  if (screen.Popups.empty()) return;
  PopupRecord& top = screen.Popups.back();
  if (top.Framed) GrowWindow(screen);
  const TextWindow& area = screen.Window;
  RestoreRectangle(screen, area.X1, area.Y1, area.X2, area.Y2, top.SavedArea);

  // The window, cursor and attribute go back exactly as they were when the popup opened.
  screen.Window = top.SavedWindow;
  screen.CursorColumn = top.SavedWindow.X1 + top.SavedCursorX - 1;
  screen.CursorRow = top.SavedWindow.Y1 + top.SavedCursorY - 1;
  screen.TextAttr = top.SavedAttr;

  screen.Popups.pop_back();
  RedrawTopFrame(screen, true);
}

void OpenTextPopup(Screen& screen, int x1, int y1, int x2, int y2, std::string_view title,
                   int titleAttr, int frameAttr, uint8_t textAttr) {
  OpenPopup(screen, x1, y1, x2, y2, title, titleAttr, frameAttr);
  screen.TextAttr = textAttr;
  ClearWindow(screen);
}

}  // namespace vuvi
