#include "platform/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/cp437.h"
#include "platform/io.h"

namespace vuvi {
namespace {

constexpr int kEscapeTimeoutMs = 50;
constexpr int kLinuxShiftPollMs = 50;
constexpr char kWakeResize = 'W';
constexpr char kWakeContinue = 'C';

// Flags pushed for the kitty keyboard protocol: disambiguate (1), event types (2), every key
// as an escape code (8) and the text a key types (16), so that shifted keys on any layout
// arrive as the characters they are.
constexpr const char* kKittyPush = "\x1b[>27u";
constexpr const char* kKittyPop = "\x1b[<u";
constexpr const char* kWin32On = "\x1b[?9001h";
constexpr const char* kWin32Off = "\x1b[?9001l";
// Alternate screen, cursor keys in normal mode, no automatic wrap, cursor hidden.
constexpr const char* kEnterScreen = "\x1b[?1049h\x1b[?1l\x1b[?7l\x1b[?25l";
// Cursor shape back to the terminal's own, cursor shown, colours reset, wrap on, normal screen.
constexpr const char* kLeaveScreen = "\x1b[0 q\x1b[?25h\x1b[0m\x1b[?7h\x1b[?1049l";
constexpr const char* kLeaveLinuxConsole = "\x1b[?0c\x1b[?25h\x1b[0m\x1b[?7h\x1b[?1049l";

constexpr int kExitSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
constexpr int kOtherSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// What the signal handlers need to put the terminal back. A signal handler can reach only
// static data, so this is the one place such state lives; one terminal console runs at a time.
struct SignalShared {
  int input_fd = -1;
  int output_fd = -1;
  int wake_fd = -1;
  termios original{};
  termios raw{};
  char restore[128] = {};
  std::size_t restore_length = 0;
  char enter[128] = {};
  std::size_t enter_length = 0;
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t suspended = 0;
};

SignalShared g_terminal;
struct sigaction g_saved_actions[std::size(kExitSignals) + std::size(kOtherSignals)];

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Async-signal-safe.
void WriteRaw(int fd, const char* data, std::size_t length) {
  int err = 0;
  WriteAll(fd, reinterpret_cast<const uint8_t*>(data), length, -1, err);
}

void RestoreFromSignal() {
  WriteRaw(g_terminal.output_fd, g_terminal.restore, g_terminal.restore_length);
  tcsetattr(g_terminal.input_fd, TCSANOW, &g_terminal.original);
}

void EnterFromSignal() {
  tcsetattr(g_terminal.input_fd, TCSANOW, &g_terminal.raw);
  WriteRaw(g_terminal.output_fd, g_terminal.enter, g_terminal.enter_length);
  const char wake = kWakeContinue;
  [[maybe_unused]] ssize_t ignored = write(g_terminal.wake_fd, &wake, 1);
}

extern "C" void OnExitSignal(int sig) {
  const int saved_errno = errno;
  if (g_terminal.active) {
    RestoreFromSignal();
    g_terminal.active = 0;
  }
  // End the way the signal would have ended the program without us.
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved_errno;
}

extern "C" void OnResize(int) {
  const int saved_errno = errno;
  const char wake = kWakeResize;
  if (g_terminal.active) {
    [[maybe_unused]] ssize_t ignored = write(g_terminal.wake_fd, &wake, 1);
  }
  errno = saved_errno;
}

extern "C" void OnContinue(int) {
  const int saved_errno = errno;
  if (g_terminal.active) {
    EnterFromSignal();
    g_terminal.suspended = 0;
  }
  errno = saved_errno;
}

extern "C" void OnStop(int) {
  const int saved_errno = errno;
  if (g_terminal.active) {
    RestoreFromSignal();
    g_terminal.suspended = 1;
  }
  // Stop for real; SIGCONT brings us back here (after OnContinue has run).
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
  if (g_terminal.active && g_terminal.suspended) {
    EnterFromSignal();
    g_terminal.suspended = 0;
  }
  errno = saved_errno;
}

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kExitSignals) sigaddset(&set, sig);
  for (int sig : kOtherSignals) sigaddset(&set, sig);
  return set;
}

// Blocks the handled signals while the shared state changes.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void InstallHandlers() {
  std::size_t slot = 0;
  auto install = [&slot](int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, &g_saved_actions[slot++]);
  };
  for (int sig : kExitSignals) install(sig, OnExitSignal, 0);
  install(SIGWINCH, OnResize, SA_RESTART);
  install(SIGTSTP, OnStop, SA_RESTART);
  install(SIGCONT, OnContinue, SA_RESTART);
}

void RemoveHandlers() {
  std::size_t slot = 0;
  for (int sig : kExitSignals) sigaction(sig, &g_saved_actions[slot++], nullptr);
  for (int sig : kOtherSignals) sigaction(sig, &g_saved_actions[slot++], nullptr);
}

void CopyInto(char* target, std::size_t capacity, std::size_t& length, const std::string& text) {
  length = std::min(text.size(), capacity);
  std::memcpy(target, text.data(), length);
}

bool Utf8Locale() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') continue;
    std::string locale = value;
    if (locale == "C" || locale == "POSIX") return true;  // no charset named: assume UTF-8
    std::string lower;
    for (char c : locale) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return true;
}

std::string GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

ColourMode ChooseColours(const TerminalOptions& options, const TerminalEnvironment& env) {
  if (options.Mono || env.NoColor) return ColourMode::Monochrome;
  if (env.ColorTerm == "truecolor" || env.ColorTerm == "24bit") return ColourMode::TrueColour;
  return ColourMode::Ansi16;
}

KeyDecoderOptions DecoderOptions(const TerminalEnvironment& env) {
  KeyDecoderOptions options;
  options.Utf8 = env.Utf8;
  options.ShiftedF11F12 = env.Term == "linux" || env.Term.rfind("rxvt", 0) == 0;
  return options;
}

}  // namespace

TerminalEnvironment TerminalEnvironment::FromProcess() {
  TerminalEnvironment env;
  env.Term = GetEnv("TERM");
  env.ColorTerm = GetEnv("COLORTERM");
  env.NoColor = !GetEnv("NO_COLOR").empty();
  env.WindowsTerminal = std::getenv("WT_SESSION") != nullptr;
  env.Multiplexer = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr;
  env.Utf8 = Utf8Locale();
  return env;
}

std::unique_ptr<TerminalConsole> TerminalConsole::Start(TerminalOptions options) {
  return Start(options, STDIN_FILENO, STDOUT_FILENO, TerminalEnvironment::FromProcess());
}

std::unique_ptr<TerminalConsole> TerminalConsole::Start(TerminalOptions options, int input_fd,
                                                        int output_fd,
                                                        TerminalEnvironment environment) {
  std::unique_ptr<TerminalConsole> console(
      new TerminalConsole(options, input_fd, output_fd, std::move(environment)));
  console->Open();
  return console;
}

TerminalConsole::TerminalConsole(TerminalOptions options, int input_fd, int output_fd,
                                 TerminalEnvironment environment)
    : options_(options),
      input_fd_(input_fd),
      output_fd_(output_fd),
      environment_(std::move(environment)),
      mode_(ChooseColours(options_, environment_)),
      renderer_(mode_,
                environment_.Term == "linux" ? CursorCodes::LinuxConsole : CursorCodes::Decscusr),
      decoder_(DecoderOptions(environment_)) {}

TerminalConsole::~TerminalConsole() {
  Restore();
}

void TerminalConsole::Open() {
  if (!isatty(input_fd_)) {
    throw std::runtime_error(
        "standard input is not a terminal; the editor needs an interactive terminal");
  }
  if (!isatty(output_fd_)) {
    throw std::runtime_error(
        "standard output is not a terminal; the editor needs an interactive terminal");
  }
  if (g_terminal.active) throw std::runtime_error("the terminal is already in use");
  termios original{};
  if (tcgetattr(input_fd_, &original) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot read the terminal settings");
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot create a pipe");
  }
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];

  termios raw = original;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 0;  // reads never block; poll() does the waiting
  raw.c_cc[VTIME] = 0;
  {
    SignalBlock block;
    g_terminal.input_fd = input_fd_;
    g_terminal.output_fd = output_fd_;
    g_terminal.wake_fd = wake_write_;
    g_terminal.original = original;
    g_terminal.raw = raw;
    g_terminal.suspended = 0;
    g_terminal.active = 1;
    active_ = true;
    UpdateSignalStrings();
    InstallHandlers();
  }
  if (tcsetattr(input_fd_, TCSANOW, &raw) != 0) {
    const int error = errno;
    Restore();
    throw std::system_error(error, std::generic_category(),
                            "cannot switch the terminal to raw mode");
  }
  WriteAll(std::string(kEnterScreen) + "\x1b[0m\x1b[H\x1b[2J");
  UpdateSize();
  if (!LinuxConsole()) QueryKeyboardProtocol();
  if (!kitty_ && environment_.WindowsTerminal && !environment_.Multiplexer) {
    win32_ = true;
    WriteAll(kWin32On);
    SignalBlock block;
    UpdateSignalStrings();
  }
  if (LinuxConsole()) linux_shift_ = ReadLinuxShift().has_value();
}

void TerminalConsole::QueryKeyboardProtocol() {
  // The kitty protocol's flags query, then a primary device attributes query that every
  // terminal answers: a flags answer that comes first means the protocol is there.
  WriteAll("\x1b[?u\x1b[c");
  const int64_t deadline = NowMs() + options_.QueryTimeoutMs;
  bool kitty_answered = false;
  for (;;) {
    bool answered = false;
    for (TerminalReply reply : decoder_.TakeReplies()) {
      if (reply == TerminalReply::KittyFlags) kitty_answered = true;
      if (reply == TerminalReply::DeviceAttributes) {
        answered = true;
        break;
      }
    }
    if (answered) break;
    const int64_t left = deadline - NowMs();
    if (left <= 0) return;
    pollfd fd{input_fd_, POLLIN, 0};
    int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0 && !ReadInput()) return;
  }
  if (!kitty_answered) return;
  kitty_ = true;
  decoder_.SetKittyMode(true);
  WriteAll(kKittyPush);
  SignalBlock block;
  UpdateSignalStrings();
}

void TerminalConsole::UpdateSignalStrings() {
  std::string enter = kEnterScreen;
  std::string restore;
  if (kitty_) {
    enter += kKittyPush;
    restore += kKittyPop;
  }
  if (win32_) {
    enter += kWin32On;
    restore += kWin32Off;
  }
  restore += LinuxConsole() ? kLeaveLinuxConsole : kLeaveScreen;
  CopyInto(g_terminal.enter, sizeof g_terminal.enter, g_terminal.enter_length, enter);
  CopyInto(g_terminal.restore, sizeof g_terminal.restore, g_terminal.restore_length, restore);
}

void TerminalConsole::Restore() {
  if (!active_) return;
  {
    SignalBlock block;
    WriteRaw(output_fd_, g_terminal.restore, g_terminal.restore_length);
    tcdrain(output_fd_);
    // Discards what the terminal sent after we stopped reading (key releases, late answers):
    // none of it is meant for the shell.
    tcsetattr(input_fd_, TCSAFLUSH, &g_terminal.original);
    g_terminal.active = 0;
    RemoveHandlers();
  }
  close(wake_read_);
  close(wake_write_);
  wake_read_ = wake_write_ = -1;
  active_ = false;
}

void TerminalConsole::Finish(const std::vector<std::string>& lines) {
  const bool was_active = active_;
  Restore();
  if (!was_active) return;
  std::string text;
  for (const std::string& line : lines) text += Cp437ToUtf8(line) + "\n";
  WriteRaw(output_fd_, text.data(), text.size());
}

void TerminalConsole::WriteAll(const std::string& bytes) {
  // A failed write means the terminal is gone; SIGHUP ends the program.
  WriteRaw(output_fd_, bytes.data(), bytes.size());
}

void TerminalConsole::UpdateSize() {
  winsize size{};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
  } else {
    columns_ = kScreenColumns;
    rows_ = kScreenRows;
  }
}

bool TerminalConsole::TooSmall() const {
  return columns_ < kScreenColumns || rows_ < kScreenRows;
}

void TerminalConsole::Draw() {
  if (!active_) return;
  if (TooSmall()) {
    if (notice_shown_) return;
    std::string notice = kTerminalTooSmall;
    notice.resize(std::min<std::size_t>(notice.size(), static_cast<std::size_t>(columns_)));
    WriteAll("\x1b[0m\x1b[H\x1b[2J\x1b[?25l" + notice);
    notice_shown_ = true;
    renderer_.Invalidate();
    return;
  }
  notice_shown_ = false;
  if (!have_frame_) return;
  std::string out = renderer_.Render(frame_, cursor_);
  if (!out.empty()) WriteAll(out);
}

void TerminalConsole::Present(const VideoMemory& video, const CursorState& cursor) {
  frame_ = video;
  cursor_ = cursor;
  have_frame_ = true;
  Draw();
}

void TerminalConsole::HandleWake() {
  char wakes[64];
  bool resized = false, continued = false;
  for (;;) {
    ssize_t n = read(wake_read_, wakes, sizeof wakes);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      resized |= wakes[i] == kWakeResize;
      continued |= wakes[i] == kWakeContinue;
    }
  }
  if (!resized && !continued) return;
  // Either way the terminal shows something else now: draw everything again.
  UpdateSize();
  renderer_.Invalidate();
  notice_shown_ = false;
  Draw();
}

bool TerminalConsole::ReadInput() {
  char buffer[4096];
  ssize_t n = read(input_fd_, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n > 0) {
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (decoder_.HasPending()) pending_since_ms_ = NowMs();
  }
  return true;
}

void TerminalConsole::ResolvePendingEscape() {
  if (decoder_.HasPending() && NowMs() - pending_since_ms_ >= kEscapeTimeoutMs) decoder_.Flush();
}

bool TerminalConsole::PollOnce(int timeout_ms) {
  pollfd fds[2] = {{input_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
  int ready = poll(fds, 2, timeout_ms);
  if (ready < 0) {
    if (errno == EINTR) return false;
    throw std::system_error(errno, std::generic_category(), "cannot wait for the terminal");
  }
  bool event = false;
  if (fds[1].revents & POLLIN) {
    HandleWake();
    event = true;
  }
  // A hung-up terminal stays readable forever: end rather than spin.
  if ((fds[0].revents & POLLIN) && !ReadInput())
    throw std::runtime_error("the terminal has closed");
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL) && !(fds[0].revents & POLLIN)) {
    throw std::runtime_error("the terminal has closed");
  }
  ResolvePendingEscape();
  if (decoder_.HasKey()) event = true;
  if (decoder_.TakeShiftChange()) event = true;
  if (linux_shift_) {
    std::optional<uint8_t> state = ReadLinuxShift();
    if (state && *state != linux_shift_state_) {
      linux_shift_state_ = *state;
      event = true;
    }
  }
  return event;
}

std::optional<uint16_t> TerminalConsole::PollKey() {
  if (!decoder_.HasKey() && active_) PollOnce(0);
  return decoder_.NextKey();
}

void TerminalConsole::WaitForEvent(int timeout_ms) {
  if (decoder_.HasKey() || !active_) return;
  const int64_t deadline = timeout_ms < 0 ? -1 : NowMs() + timeout_ms;
  for (;;) {
    const int64_t now = NowMs();
    int64_t wait = deadline < 0 ? -1 : std::max<int64_t>(deadline - now, 0);
    auto limit = [&wait](int64_t most) { wait = wait < 0 ? most : std::min(wait, most); };
    if (decoder_.HasPending())
      limit(std::max<int64_t>(pending_since_ms_ + kEscapeTimeoutMs - now, 0));
    if (linux_shift_) limit(kLinuxShiftPollMs);
    if (PollOnce(static_cast<int>(wait))) return;
    if (deadline >= 0 && NowMs() >= deadline) return;
  }
}

std::optional<uint8_t> TerminalConsole::ReadLinuxShift() const {
  char state = 6;  // TIOCLINUX subcode 6: the keyboard's shift state
  if (ioctl(input_fd_, TIOCLINUX, &state) != 0) return std::nullopt;
  const uint8_t bits = static_cast<uint8_t>(state);
  constexpr uint8_t kShift = 0x01, kAltGr = 0x02, kCtrl = 0x04, kAlt = 0x08, kShiftL = 0x10,
                    kShiftR = 0x20, kCtrlL = 0x40, kCtrlR = 0x80;
  uint8_t result = 0;
  if (bits & kShiftL) result |= kShiftLeft;
  if (bits & kShiftR) result |= kShiftRight;
  if ((bits & kShift) && !(bits & (kShiftL | kShiftR))) result |= kShiftLeft;
  if (bits & (kCtrl | kCtrlL | kCtrlR)) result |= kShiftCtrl;
  if (bits & (kAlt | kAltGr)) result |= kShiftAlt;
  return result;
}

uint8_t TerminalConsole::ShiftState() {
  if (linux_shift_) {
    if (std::optional<uint8_t> state = ReadLinuxShift()) linux_shift_state_ = *state;
    return linux_shift_state_;
  }
  return decoder_.ShiftState();
}

}  // namespace vuvi
