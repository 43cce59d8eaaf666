#include "screen/list_selector.h"

#include <algorithm>

#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/output.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {

namespace {

// The list while it is shown. Its lines are the rows of the popup's text window: the frame's
// interior, or the whole rectangle without a frame.
struct ListView {
  Screen& screen;
  const ItemTextFunc& itemText;
  TextWindow window;
  int count;
  int lines;
  uint8_t itemAttr;
  uint8_t barAttr;
  int top = 1;
  int sel = 1;
};

// Draws item n on its line, if that line is shown: the whole line in attr, then the text.
// The text is cut at the window's right edge so that a long one cannot spill over the frame
// or onto the rows below.
void DrawItem(ListView& v, int n, uint8_t attr) {
  const int line = n - v.top + 1;
  if (line < 1 || line > v.lines) return;
  const int row = v.window.Y1 + line - 1;
  const int width = v.window.Width();
  WriteAt(v.screen, v.window.X1, row, attr, std::string(static_cast<size_t>(width), ' '));
  std::string text = v.itemText(n);
  if (text.size() > static_cast<size_t>(width)) text.resize(static_cast<size_t>(width));
  WriteAt(v.screen, v.window.X1, row, attr, text);
}

void DrawPage(ListView& v) {
  v.screen.TextAttr = v.itemAttr;
  ClearWindow(v.screen);
  for (int n = v.top; n <= v.count && n < v.top + v.lines; ++n) {
    DrawItem(v, n, n == v.sel ? v.barAttr : v.itemAttr);
  }
}

// Applies one key. Returns true when the key drew the whole page.
bool ApplyKey(ListView& v, uint16_t key) {
  switch (key) {
    case key::Up:
      if (v.sel > 1) --v.sel;
      return false;
    case key::Down:
      if (v.sel < v.count) ++v.sel;
      return false;
    case key::PgUp:
      if (v.sel > v.lines) {
        v.sel -= v.lines;
        v.top = std::max(1, v.top - v.lines);
      } else {
        v.sel = 1;
        v.top = 1;
      }
      break;
    case key::PgDn:
      if (v.sel + v.lines < v.count) {
        v.sel += v.lines;
        v.top = v.top + 2 * v.lines > v.count ? v.count - v.lines + 1 : v.top + v.lines;
      } else {
        v.sel = v.count;
        v.top = std::max(1, v.count - v.lines + 1);
      }
      break;
    case key::Home:
      v.sel = 1;
      v.top = 1;
      break;
    case key::End:
      v.sel = v.count;
      v.top = std::max(1, v.count - v.lines + 1);
      break;
    case key::F1:
      if (v.screen.HelpHook) v.screen.HelpHook();
      return false;
    case key::Mouse: {
      // A click selects the row it lands on; the row's item is chosen by ChooseFromList when
      // it was selected already (a second click, or the second half of a double click).
      const int line = v.screen.Mouse.Row - v.window.Y1 + 1;
      if (ClickedIn(v.screen, key, v.window.X1, v.window.Y1, v.window.X2, v.window.Y2) &&
          v.top + line - 1 <= v.count)
        v.sel = v.top + line - 1;
      return false;
    }
    default:
      return false;
  }
  DrawPage(v);
  return true;
}

}  // namespace

uint16_t ChooseFromList(Screen& screen, int x1, int y1, int x2, int y2, int count,
                        std::string_view title, const ListColours& colours,
                        const ItemTextFunc& itemText) {
  if (count < 1) return 0;
  OpenPopup(screen, x1, y1, x2, y2, title, colours.TitleAttr, colours.FrameAttr);
  ListView v{screen,
             itemText,
             screen.Window,
             count,
             screen.Window.Height(),
             static_cast<uint8_t>(colours.ItemAttr & 0xFF),
             static_cast<uint8_t>(colours.BarAttr & 0xFF)};
  if (v.lines < 1 || v.window.Width() < 1) {
    // A popup without room for a single line cannot show a choice.
    ClosePopup(screen);
    return 0;
  }
  DrawPage(v);

  uint16_t result = 0;
  for (bool done = false; !done;) {
    const int previous = v.sel;
    uint16_t key = GetKey(screen);
    const bool drewPage = ApplyKey(v, key);
    if (key == key::Mouse && v.sel == previous &&
        ClickedAt(screen, key, screen.Mouse.Column, v.window.Y1 + v.sel - v.top) &&
        ClickedIn(screen, key, v.window.X1, v.window.Y1, v.window.X2, v.window.Y2))
      key = key::Enter;
    if (key == key::Enter) {
      result = static_cast<uint16_t>(v.sel);
      done = true;
    } else if (key == key::Esc) {
      result = 0;
      done = true;
    }

    if (!drewPage && previous >= v.top) DrawItem(v, previous, v.itemAttr);
    screen.TextAttr = v.itemAttr;
    if (v.sel > v.top + v.lines - 1) {
      v.top = v.sel - v.lines + 1;
      ScrollWindowUp(screen);
    }
    if (v.sel < v.top) {
      --v.top;
      ScrollWindowDown(screen);
    }
    DrawItem(v, v.sel, v.barAttr);
  }

  ClosePopup(screen);
  return result;
}

}  // namespace vuvi
