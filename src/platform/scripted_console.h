#pragma once
// A console for tests: keys and shift states come from a script, frames are recorded.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/console.h"

namespace vuvi {

// Thrown by WaitForEvent when the program waits for input and the script has none left.
struct ScriptExhausted {};

class ScriptedConsole : public Console {
 public:
  // Script building: a key code, every byte of a text as a key, a shift state, a check.
  ScriptedConsole& Key(uint16_t code);
  ScriptedConsole& Type(std::string_view text);
  ScriptedConsole& Shift(uint8_t state);
  ScriptedConsole& Then(std::function<void()> check);
  // Mouse events: a left click on a cell (from 1), a wheel notch over one, any report.
  ScriptedConsole& Click(int column, int row);
  ScriptedConsole& Wheel(bool up, int column = 40, int row = 12);
  ScriptedConsole& Mouse(const MouseEvent& event);

  void Present(const VideoMemory& video, const CursorState& cursor) override;
  std::optional<uint16_t> PollKey() override;
  MouseEvent LastMouse() const override { return last_mouse_; }
  void WaitForEvent(int timeout_ms) override;
  uint8_t ShiftState() override;
  // Records the call; the script goes on as after `fg`.
  bool Suspend() override;
  uint16_t StartupCursorShape() const override { return startup_shape_; }
  bool Monochrome() const override { return monochrome_; }

  void SetMonochrome(bool mono) { monochrome_ = mono; }
  void SetStartupCursorShape(uint16_t shape) { startup_shape_ = shape; }

  const VideoMemory& LastFrame() const { return last_frame_; }
  const CursorState& LastCursor() const { return last_cursor_; }
  int PresentCount() const { return present_count_; }
  int WaitCount() const { return wait_count_; }
  // The timeout of the last WaitForEvent (what a real terminal would have slept at most).
  int LastWaitTimeoutMs() const { return last_timeout_ms_; }
  int SuspendCount() const { return suspend_count_; }
  bool ScriptEmpty() const { return events_.empty(); }

 private:
  struct ShiftEvent {
    uint8_t state;
  };
  using Event = std::variant<uint16_t, MouseEvent, ShiftEvent, std::function<void()>>;
  bool KeyAtFront() const;
  // Applies shift events and checks at the front of the queue.
  void RunNonKeyEvents();

  std::deque<Event> events_;
  uint8_t shift_ = 0;
  MouseEvent last_mouse_{};
  VideoMemory last_frame_{};
  CursorState last_cursor_{};
  int present_count_ = 0;
  int wait_count_ = 0;
  int last_timeout_ms_ = 0;
  int suspend_count_ = 0;
  bool monochrome_ = false;
  uint16_t startup_shape_ = kStartupCursorShape;
};

}  // namespace vuvi
