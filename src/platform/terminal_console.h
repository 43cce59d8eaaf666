#pragma once
// The real terminal behind the Console interface: raw mode and the alternate screen, frames
// drawn as damage diffs in one write, keys decoded from whatever the terminal sends, and the
// terminal put back as it was on every way out (normal end, exception, fatal signal).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"
#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/renderer.h"

namespace vuvi {

struct TerminalOptions {
  bool Mono = false;  // monochrome screen (--mono); NO_COLOR in the environment does the same
  // How long start-up waits for the terminal to answer its queries.
  int QueryTimeoutMs = 500;
  // --charset; none: cp437 when TERM is syncterm, else the locale's.
  std::optional<Charset> CharacterSet;
  // --colors; none: from COLORTERM, terminfo and TERM. Monochrome still wins.
  std::optional<ColourMode> Colours;
  // Mouse button and wheel reports (--no-mouse, VUVIVUDA_NO_MOUSE: off, the terminal keeps the
  // mouse for its own selection).
  bool Mouse = true;
};

// VUVIVUDA_NO_MOUSE set to anything but empty or 0 turns the mouse off.
bool MouseOffInEnvironment(const char* value);

// The Esc key is told apart from the start of a sequence by this much silence after it.
inline constexpr int kDefaultEscapeDelayMs = 50;
// A bracketed paste whose end does not come within this much silence ends by itself.
inline constexpr int kPasteSilenceMs = 1000;

// "16", "256" or "truecolor" (also "24bit").
std::optional<ColourMode> ParseColours(std::string_view name);
// ESCDELAY as ncurses reads it: milliseconds, digits only; none when unset or not a number.
std::optional<int> ParseEscapeDelay(const char* value);

// What the environment tells about the terminal.
struct TerminalEnvironment {
  std::string Term;               // TERM
  std::string ColorTerm;          // COLORTERM
  bool NoColor = false;           // NO_COLOR set and not empty
  bool WindowsTerminal = false;   // WT_SESSION set
  bool Multiplexer = false;       // inside tmux or GNU screen (TMUX, STY, TERM screen* or tmux*)
  std::string Codeset = "UTF-8";  // the locale's character set
  int TerminfoColours = 0;        // terminfo's colors for TERM; 0 when unknown
  int EscapeDelayMs = kDefaultEscapeDelayMs;  // ESCDELAY
  static TerminalEnvironment FromProcess();
};

// The notice shown while the terminal is smaller than the screen: the first text that fits
// the window when wrapped to its width (the last one is cut where even it does not).
inline constexpr std::u32string_view kTooSmallNotice[] = {
    U"The terminal window is too small: keys are ignored until the window is at least 80×25",
    U"The terminal window is too small: at least 80×25 is needed",
    U"Too small: 80×25 needed",
};

// A text wrapped at blanks to lines of at most columns characters (a longer word is cut
// into pieces), as many as rows allows; nothing is cut when it all fits.
std::vector<std::u32string> WrapText(std::u32string_view text, int columns, int rows);

// A terminal mode: the sequence that sets it and the one that puts it back as it was.
struct TerminalMode {
  const char* set;
  const char* reset;
};

class TerminalConsole final : public Console {
 public:
  // Takes over the terminal on standard input and output. Throws std::runtime_error when
  // they are not a terminal or it cannot be set up.
  static std::unique_ptr<TerminalConsole> Start(TerminalOptions options);
  // The same on given descriptors (a pseudo-terminal in tests and benchmarks).
  static std::unique_ptr<TerminalConsole> Start(TerminalOptions options, int input_fd,
                                                int output_fd, TerminalEnvironment environment);

  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Puts the terminal back as it was and prints these lines (code page 437) on the normal
  // screen. Later calls do nothing.
  void Finish(const std::vector<std::string>& lines = {});

  void Present(const VideoMemory& video, const CursorState& cursor) override;
  std::optional<uint16_t> PollKey() override;
  MouseEvent LastMouse() const override { return decoder_.LastMouse(); }
  void WaitForEvent(int timeout_ms) override;
  uint8_t ShiftState() override;
  bool Suspend() override;
  uint16_t StartupCursorShape() const override { return kStartupCursorShape; }
  bool Monochrome() const override { return mode_ == ColourMode::Monochrome; }

  // True when something read already ends the next wait at once: a key, or a shift state
  // the program has not been woken for.
  bool EventWaiting() const;

  ColourMode Colours() const { return mode_; }
  bool KittyKeyboard() const { return kitty_; }
  bool Win32Input() const { return win32_; }
  bool SynchronizedOutput() const { return synchronized_; }
  bool LinuxConsoleShift() const { return linux_shift_; }
  bool MouseReporting() const { return mouse_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

 private:
  TerminalConsole(TerminalOptions options, int input_fd, int output_fd,
                  TerminalEnvironment environment, GlyphSet glyphs);
  void Open();
  bool LinuxConsole() const { return environment_.Term == "linux"; }
  void QueryTerminal();
  // Adds a mode: sends its sequence now and adds its reset to every way out.
  void Enable(const TerminalMode& mode);
  void UpdateSignalStrings();
  void Restore();
  bool JobControl() const;

  // Reads what the terminal has sent (at most one read); false when reading failed.
  bool ReadInput();
  // Polls input and the wake pipe for at most timeout_ms (-1: no limit); returns true when
  // something happened that ends a wait.
  bool PollOnce(int timeout_ms);
  void HandleWake();
  void ResolvePendingEscape();
  void UpdateSize();
  bool TooSmall() const;
  void Draw();
  void WriteAll(const std::string& bytes);
  std::optional<uint8_t> ReadLinuxShift() const;

  TerminalOptions options_;
  int input_fd_;
  int output_fd_;
  TerminalEnvironment environment_;
  ColourMode mode_;
  GlyphSet glyphs_;
  Renderer renderer_;
  KeyDecoder decoder_;
  std::vector<const TerminalMode*> modes_;  // enabled, in the order they were set
  // The cursor style as the terminal had it (DECSCUSR), or its reset; added to the way out
  // once the terminal reported its style or a frame changed it.
  std::string cursor_reset_;
  TerminalMode cursor_mode_{"", ""};
  bool cursor_mode_added_ = false;
  void AddCursorMode();
  bool active_ = false;
  int wake_read_ = -1, wake_write_ = -1;
  bool kitty_ = false;
  bool win32_ = false;
  bool synchronized_ = false;
  bool linux_shift_ = false;
  bool mouse_ = false;
  uint8_t linux_shift_state_ = 0;
  bool linux_shift_changed_ = false;
  int columns_ = kScreenColumns, rows_ = kScreenRows;
  bool notice_shown_ = false;
  bool have_frame_ = false;
  VideoMemory frame_{};
  CursorState cursor_{};
  int64_t pending_since_ms_ = 0;  // when the incomplete input tail last grew
  int64_t last_input_ms_ = 0;     // when the terminal last sent anything
};

}  // namespace vuvi
