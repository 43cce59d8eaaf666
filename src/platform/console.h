#pragma once
// The device the program talks to: a real terminal, or a scripted one in tests.

#include <cstdint>
#include <optional>

#include "platform/mouse.h"
#include "platform/video_memory.h"

namespace vuvi {

// BIOS keyboard shift-state bits.
constexpr uint8_t kShiftRight = 0x01;
constexpr uint8_t kShiftLeft = 0x02;
constexpr uint8_t kShiftCtrl = 0x04;
constexpr uint8_t kShiftAlt = 0x08;

class Console {
 public:
  virtual ~Console() = default;

  // Make the device show exactly this screen and cursor.
  virtual void Present(const VideoMemory& video, const CursorState& cursor) = 0;

  // The next key as a BIOS-style code (character, or scan code x 256), if one is waiting.
  virtual std::optional<uint16_t> PollKey() = 0;

  // The mouse event of the last key::Mouse PollKey returned.
  virtual MouseEvent LastMouse() const { return {}; }

  // Sleep until a key arrives, the shift state changes, the terminal is resized, or
  // timeout_ms milliseconds have passed. Returns at once when a key is already waiting.
  virtual void WaitForEvent(int timeout_ms) = 0;

  // BIOS shift-state bits held now (0 where the terminal cannot tell).
  virtual uint8_t ShiftState() = 0;

  // Stops the program the way a job-control shell's Ctrl-Z does: the display is put back as
  // it was, the shell takes over, and on `fg` the screen is shown again. False (and nothing
  // happens) where the program was not started from a shell with job control.
  virtual bool Suspend() = 0;

  // The cursor shape the display had when the program started.
  virtual uint16_t StartupCursorShape() const { return kStartupCursorShape; }

  // True when the display is monochrome (NO_COLOR, --mono).
  virtual bool Monochrome() const { return false; }
};

}  // namespace vuvi
