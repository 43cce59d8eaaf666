/*
 * Plays back a script of console input built by chaining Key, Type, Shift, Then, Click, Wheel and
 * Mouse, each appending to one event queue and returning the console. PollKey hands out keys and
 * mouse events from the front; a shift change or check at the front blocks it until WaitForEvent
 * runs that event. Present and Suspend only record what they were given and count calls.
 */
#include "platform/scripted_console.h"

#include "platform/key_codes.h"

namespace vuvi {

ScriptedConsole& ScriptedConsole::Key(uint16_t code) {
  events_.emplace_back(code);
  return *this;
}

ScriptedConsole& ScriptedConsole::Type(std::string_view text) {
  // Each byte becomes its own key code; reading it as unsigned char makes bytes above 127 give
  // 128-255 rather than negative values.
  for (unsigned char c : text) events_.emplace_back(static_cast<uint16_t>(c));
  return *this;
}

ScriptedConsole& ScriptedConsole::Shift(uint8_t state) {
  events_.emplace_back(ShiftEvent{state});
  return *this;
}

ScriptedConsole& ScriptedConsole::Then(std::function<void()> check) {
  events_.emplace_back(std::move(check));
  return *this;
}

ScriptedConsole& ScriptedConsole::Click(int column, int row) {
  return Mouse(MouseEvent{.Column = column, .Row = row});
}

ScriptedConsole& ScriptedConsole::Wheel(bool up, int column, int row) {
  return Mouse(MouseEvent{.Kind = up ? MouseEvent::Action::WheelUp : MouseEvent::Action::WheelDown,
                          .Column = column,
                          .Row = row});
}

ScriptedConsole& ScriptedConsole::Mouse(const MouseEvent& event) {
  events_.emplace_back(event);
  return *this;
}

bool ScriptedConsole::KeyAtFront() const {
  return !events_.empty() && (std::holds_alternative<uint16_t>(events_.front()) ||
                              std::holds_alternative<MouseEvent>(events_.front()));
}

void ScriptedConsole::Present(const VideoMemory& video, const CursorState& cursor) {
  last_frame_ = video;
  last_cursor_ = cursor;
  ++present_count_;
}

void ScriptedConsole::RunNonKeyEvents() {
  // A shift change or a check is one event of its own: the program gets a pass in between.
  if (events_.empty() || KeyAtFront()) return;
  // Only one event is run per call, so two queued checks need two waits.
  Event event = std::move(events_.front());
  events_.pop_front();
  if (auto* shift = std::get_if<ShiftEvent>(&event)) {
    shift_ = shift->state;
  } else if (auto* check = std::get_if<std::function<void()>>(&event)) {
    (*check)();
  }
}

std::optional<uint16_t> ScriptedConsole::PollKey() {
  if (!KeyAtFront()) return std::nullopt;
  // A mouse event is reported as key::Mouse, with its position and kind kept in last_mouse_.
  if (const auto* mouse = std::get_if<MouseEvent>(&events_.front())) {
    last_mouse_ = *mouse;
    events_.pop_front();
    return key::Mouse;
  }
  uint16_t key = std::get<uint16_t>(events_.front());
  events_.pop_front();
  return key;
}

void ScriptedConsole::WaitForEvent(int timeout_ms) {
  ++wait_count_;
  last_timeout_ms_ = timeout_ms;
  // Waiting with nothing left to play ends the test instead of blocking forever.
  if (events_.empty()) throw ScriptExhausted{};
  RunNonKeyEvents();
}

uint8_t ScriptedConsole::ShiftState() {
  return shift_;
}

bool ScriptedConsole::Suspend() {
  ++suspend_count_;
  return true;
}

}  // namespace vuvi
