#pragma once
// The state of the text screen layer: the virtual screen memory, the text window of the
// popups and prompts, the popup stack, the title-line clock and key bar, the hooks and the
// shared flags of the key wait. One instance per editor; everything is passed by reference.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/video_memory.h"
#include "screen/key_bar.h"

namespace vuvi {

constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonochromeSegment = 0xB000;

// The current text window, absolute corners from 1.
struct TextWindow {
  int X1 = 1, Y1 = 1, X2 = kScreenColumns, Y2 = kScreenRows;
  int Width() const { return X2 - X1 + 1; }
  int Height() const { return Y2 - Y1 + 1; }
  bool operator==(const TextWindow&) const = default;
};

struct PopupRecord {
  TextWindow SavedWindow;
  int SavedCursorX = 1;  // window-relative
  int SavedCursorY = 1;
  uint8_t SavedAttr = 0x07;
  std::string Title;  // at most 63 characters
  uint8_t TitleAttr = 0x70;
  uint8_t FrameAttr = 0x70;
  bool Framed = true;
  std::vector<Cell> SavedArea;  // row by row, frame included
};

struct Screen {
  Screen(Console& device, Clock& timeSource) : console(device), clock(timeSource) {}

  Console& console;
  Clock& clock;

  VideoMemory Video{};

  // Set by InitScreen. The screen counts as colour exactly when VideoSegment is B800h.
  uint16_t VideoSegment = kColourSegment;
  bool IsColour() const { return VideoSegment == kColourSegment; }

  // Text-window state used by popups and prompts.
  TextWindow Window{};
  uint8_t TextAttr = 0x07;
  int CursorColumn = 1;  // absolute, from 1
  int CursorRow = 1;
  uint16_t CursorShape = kStartupCursorShape;

  // Cursor shapes, fixed at start-up by InitFieldInput.
  uint16_t NormalCursor = kStartupCursorShape;
  uint16_t InsertCursor = 0x0407;

  // Popup stack: back() is the top popup.
  std::vector<PopupRecord> Popups;

  // Title line clock and key bar.
  uint16_t LastClockMinute = 61;
  uint8_t LastKeyBar = 0;
  // The labels and keys of each bar, kKeyBarBrowse .. kKeyBarEdit.
  std::array<KeyBar, kKeyBarCount> KeyBars = InitialKeyBars();

  // Hooks: IdleHook runs on every idle pass of GetKey (unless PasswordMode), HelpHook on F1
  // inside the editors and lists.
  std::function<void()> IdleHook;
  std::function<void()> HelpHook;
  bool PasswordMode = false;
  uint16_t HelpContext = 0;

  // The cell of the last click handed on as key::Mouse.
  MouseEvent Mouse{};

  // Show the virtual screen on the device now.
  void Present() { console.Present(Video, CursorState{CursorColumn, CursorRow, CursorShape}); }
};

}  // namespace vuvi
