#include "screen/mouse.h"

#include "screen/pages.h"

namespace vuvi {

std::optional<uint16_t> TranslateMouse(Screen& screen, uint16_t code) {
  if (code != key::Mouse) return code;
  const MouseEvent event = screen.console.LastMouse();
  switch (event.Kind) {
    case MouseEvent::Action::WheelUp:
      return key::Up;
    case MouseEvent::Action::WheelDown:
      return key::Down;
    case MouseEvent::Action::Press:
      break;
  }
  if (event.Button != 0) return std::nullopt;
  // The browse bars' keys act on the browse screen only, not inside a popup drawn over it;
  // the edit bar's Help and Esc are keys of every editor that shows it.
  if (event.Row == kScreenRows && (screen.Popups.empty() || screen.LastKeyBar == kKeyBarEdit)) {
    return KeyBarKeyAt(screen, screen.LastKeyBar, event.Column);
  }
  screen.Mouse = event;
  return key::Mouse;
}

bool ClickedIn(const Screen& screen, uint16_t code, int left, int top, int right, int bottom) {
  return code == key::Mouse && screen.Mouse.Column >= left && screen.Mouse.Column <= right &&
         screen.Mouse.Row >= top && screen.Mouse.Row <= bottom;
}

bool ClickedAt(const Screen& screen, uint16_t code, int column, int row) {
  return ClickedIn(screen, code, column, row, column, row);
}

bool ClickedInWindow(const Screen& screen, uint16_t code) {
  const TextWindow& w = screen.Window;
  return ClickedIn(screen, code, w.X1, w.Y1, w.X2, w.Y2);
}

}  // namespace vuvi
