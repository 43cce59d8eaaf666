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

#include "platform/io.h"
#include "platform/terminfo.h"

namespace vuvi {

namespace {

constexpr int kLinuxShiftPollMs = 50;
constexpr char kWakeResize = 'W';
constexpr char kWakeContinue = 'C';

// Every mode the console changes, each set and reset here and nowhere else. The way out
// resets the modes that were set, in reverse order.
using Mode = TerminalMode;
// The alternate screen: the shell's screen comes back untouched.
constexpr Mode kAlternateScreen{"\x1b[?1049h", "\x1b[?1049l"};
// Cursor keys in normal mode (ESC [ A); nothing to put back.
constexpr Mode kNormalCursorKeys{"\x1b[?1l", ""};
// No automatic wrap, so a write to the last column never scrolls the screen.
constexpr Mode kNoAutoWrap{"\x1b[?7l", "\x1b[?7h"};
// The cursor hidden until a frame shows it.
constexpr Mode kCursorHidden{"\x1b[?25l", "\x1b[?25h"};
// Colours: frames set them; back to the terminal's own.
constexpr Mode kColours{"", "\x1b[0m"};
// Cursor shape: frames set it. On the way out it goes back to the style the terminal
// reported, else to the terminal's default (the Linux console has a code of its own), and only
// once a frame has changed it: xterm reads the default as a blinking block.
constexpr const char* kCursorShapeDefault = "\x1b[0 q";
constexpr const char* kLinuxCursorShapeDefault = "\x1b[?0c";
// xterm's metaSendsEscape, saved and on: Alt arrives as ESC + key rather than as the key with
// the 8th bit set (in UTF-8 another letter: Alt-D as "ä"). Restored to the saved value.
constexpr Mode kMetaSendsEscape{"\x1b[?1036s\x1b[?1036h", "\x1b[?1036r"};
// Bracketed paste: pasted text arrives between CSI 200 ~ and CSI 201 ~, never as keys.
constexpr Mode kBracketedPaste{"\x1b[?2004h", "\x1b[?2004l"};
// Button presses, releases and the wheel (1000) with SGR cells (1006), which reach any column;
// no motion tracking, so an idle editor is not woken by a mouse moving over it.
constexpr Mode kMouseReporting{"\x1b[?1000h\x1b[?1006h", "\x1b[?1006l\x1b[?1000l"};
// The kitty keyboard protocol with flags disambiguate (1), event types (2), base-layout keys
// (4), every key as an escape code (8) and the text a key types (16); popped on the way out.
constexpr Mode kKittyKeyboard{"\x1b[>31u", "\x1b[<u"};
// win32-input-mode: Windows Terminal sends whole key records, modifier keys included.
constexpr Mode kWin32Input{"\x1b[?9001h", "\x1b[?9001l"};
// Synchronized output: frames are wrapped in it; off in case a frame was cut short.
constexpr Mode kSynchronizedOutput{"", "\x1b[?2026l"};
// The DEC line-drawing set: frames switch G0 to it and back; ASCII on the way out.
constexpr Mode kAsciiCharacterSet{"", "\x1b(B"};

// One frame in synchronized output: the terminal shows it whole or not at all.
constexpr const char* kBeginFrame = "\x1b[?2026h";
constexpr const char* kEndFrame = "\x1b[?2026l";

// The queries of start-up: the kitty keyboard flags, synchronized output (DECRQM), the cursor
// style (DECRQSS for DECSCUSR), and the primary device attributes that every terminal answers,
// so that the answers end there.
constexpr const char* kQueries = "\x1b[?u\x1b[?2026$p\x1bP$q q\x1b\\\x1b[c";

// Signals that end the program: the terminal is put back first. Those a parent may have set
// to be ignored (nohup, a background job) stay ignored.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
// Faults: the terminal is put back, then the program ends as it would have.
constexpr int kFaultSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kOtherSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// What the signal handlers need to put the terminal back. A signal handler can reach only
// static data, so this is the one place such state lives; one terminal console runs at a time.
struct SignalShared {
  int input_fd = -1;
  int output_fd = -1;
  int wake_fd = -1;
  termios original{};
  termios raw{};
  char restore[256] = {};
  std::size_t restore_length = 0;
  char enter[256] = {};
  std::size_t enter_length = 0;
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t suspended = 0;
};

SignalShared g_terminal;
// The handlers that were in place before ours, by signal number: ours chain to them.
struct sigaction g_previous[NSIG];
bool g_installed[NSIG];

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

bool IsFunction(const struct sigaction& action) {
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Runs the handler that was there before ours, if it was a function.
void CallPrevious(int sig, siginfo_t* info, void* context) {
  const struct sigaction& previous = g_previous[sig];
  if (!IsFunction(previous)) return;
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(sig, info, context);
  } else {
    previous.sa_handler(sig);
  }
}

extern "C" void OnEndingSignal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (g_terminal.active) {
    RestoreFromSignal();
    g_terminal.active = 0;
  }
  if (IsFunction(g_previous[sig])) {
    // Hand the signal over: the earlier handler (a sanitizer's, a debugger's) takes it from
    // here, and takes it alone from now on, as the terminal needs no more care.
    sigaction(sig, &g_previous[sig], nullptr);
    CallPrevious(sig, info, context);
    errno = saved_errno;
    return;
  }
  // End the way the signal would have ended the program without us.
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved_errno;
}

extern "C" void OnResize(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  const char wake = kWakeResize;
  if (g_terminal.active) {
    [[maybe_unused]] ssize_t ignored = write(g_terminal.wake_fd, &wake, 1);
  }
  CallPrevious(sig, info, context);
  errno = saved_errno;
}

extern "C" void OnContinue(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (g_terminal.active) {
    EnterFromSignal();
    g_terminal.suspended = 0;
  }
  CallPrevious(sig, info, context);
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
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  for (int sig : kFaultSignals) sigaddset(&set, sig);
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

void Install(int sig, void (*handler)(int, siginfo_t*, void*), int flags) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags | SA_SIGINFO;
  sigaction(sig, &action, &g_previous[sig]);
  g_installed[sig] = true;
}

void InstallHandlers() {
  for (int sig : kEndingSignals) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    Install(sig, OnEndingSignal, 0);
  }
  // On the alternate stack where there is one (a sanitizer's): a stack overflow still gets here.
  for (int sig : kFaultSignals) Install(sig, OnEndingSignal, SA_ONSTACK);
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &stop, &g_previous[SIGTSTP]);
  g_installed[SIGTSTP] = true;
}

void RemoveHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!g_installed[sig]) continue;
    sigaction(sig, &g_previous[sig], nullptr);
    g_installed[sig] = false;
  }
}

void CopyInto(char* target, std::size_t capacity, std::size_t& length, const std::string& text) {
  length = std::min(text.size(), capacity);
  std::memcpy(target, text.data(), length);
}

std::string GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

ColourMode ChooseColours(const TerminalOptions& options, const TerminalEnvironment& env) {
  if (options.Mono || env.NoColor) return ColourMode::Monochrome;
  if (options.Colours) return *options.Colours;
  if (env.ColorTerm == "truecolor" || env.ColorTerm == "24bit") return ColourMode::TrueColour;
  // The 256-colour entries from 16 on are fixed; the first 16 follow the terminal's theme.
  if (env.TerminfoColours >= 256 || EndsWith(env.Term, "-256color")) return ColourMode::Ansi256;
  return ColourMode::Ansi16;
}

GlyphSet ChooseGlyphs(const TerminalOptions& options, const TerminalEnvironment& env) {
  // BBS terminals draw with a CP437 font and say so in TERM.
  const Charset choice =
      options.CharacterSet.value_or(env.Term == "syncterm" ? Charset::Cp437 : Charset::Locale);
  return GlyphSet::Choose(choice, env.Codeset);
}

KeyDecoderOptions DecoderOptions(const TerminalEnvironment& env, const GlyphSet& glyphs) {
  KeyDecoderOptions options;
  options.Utf8 = glyphs.Utf8Input();
  options.HighBytes = glyphs.HighBytes();
  options.ShiftedF11F12 = env.Term == "linux" || env.Term.rfind("rxvt", 0) == 0;
  return options;
}

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::optional<ColourMode> ParseColours(std::string_view name) {
  if (name == "16") return ColourMode::Ansi16;
  if (name == "256") return ColourMode::Ansi256;
  if (name == "truecolor" || name == "24bit") return ColourMode::TrueColour;
  return std::nullopt;
}

std::optional<int> ParseEscapeDelay(const char* value) {
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  int ms = 0;
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    ms = std::min(ms * 10 + (*c - '0'), 60000);
  }
  return ms;
}

bool MouseOffInEnvironment(const char* value) {
  return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
}

std::vector<std::u32string> WrapText(std::u32string_view text, int columns, int rows) {
  std::vector<std::u32string> lines;
  const auto width = static_cast<std::size_t>(std::max(columns, 1));
  std::u32string line;
  auto add_line = [&lines, &line] {
    lines.push_back(line);
    line.clear();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(U' ', at);
    if (end == std::u32string_view::npos) end = text.size();
    std::u32string_view word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) add_line();
    if (!line.empty()) line += U' ';
    while (line.size() + word.size() > width) {
      const std::size_t room = width - line.size();
      line += word.substr(0, room);
      word.remove_prefix(room);
      add_line();
    }
    line += word;
  }
  if (!line.empty()) add_line();
  if (lines.size() > static_cast<std::size_t>(std::max(rows, 0)))
    lines.resize(static_cast<std::size_t>(std::max(rows, 0)));
  return lines;
}

TerminalEnvironment TerminalEnvironment::FromProcess() {
  TerminalEnvironment env;
  env.Term = GetEnv("TERM");
  env.ColorTerm = GetEnv("COLORTERM");
  env.NoColor = !GetEnv("NO_COLOR").empty();
  env.WindowsTerminal = std::getenv("WT_SESSION") != nullptr;
  // TERM tells a multiplexer also where its variables did not come along (ssh from tmux).
  env.Multiplexer = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr ||
                    StartsWith(env.Term, "screen") || StartsWith(env.Term, "tmux");
  env.Codeset = LocaleCodeset();
  env.TerminfoColours = vuvi::TerminfoColours(env.Term);
  env.EscapeDelayMs = ParseEscapeDelay(std::getenv("ESCDELAY")).value_or(kDefaultEscapeDelayMs);
  return env;
}

std::unique_ptr<TerminalConsole> TerminalConsole::Start(TerminalOptions options) {
  return Start(options, STDIN_FILENO, STDOUT_FILENO, TerminalEnvironment::FromProcess());
}

std::unique_ptr<TerminalConsole> TerminalConsole::Start(TerminalOptions options, int input_fd,
                                                        int output_fd,
                                                        TerminalEnvironment environment) {
  GlyphSet glyphs = ChooseGlyphs(options, environment);
  std::unique_ptr<TerminalConsole> console(
      new TerminalConsole(options, input_fd, output_fd, std::move(environment), std::move(glyphs)));
  console->Open();
  return console;
}

TerminalConsole::TerminalConsole(TerminalOptions options, int input_fd, int output_fd,
                                 TerminalEnvironment environment, GlyphSet glyphs)
    : options_(options),
      input_fd_(input_fd),
      output_fd_(output_fd),
      environment_(std::move(environment)),
      mode_(ChooseColours(options_, environment_)),
      glyphs_(std::move(glyphs)),
      renderer_(mode_,
                environment_.Term == "linux" ? CursorCodes::LinuxConsole : CursorCodes::Decscusr,
                glyphs_),
      decoder_(DecoderOptions(environment_, glyphs_)) {}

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
  // What every way out puts back even before anything is set: the screen modes below.
  modes_ = {&kAlternateScreen, &kNormalCursorKeys, &kNoAutoWrap, &kCursorHidden, &kColours};
  if (glyphs_.UsesLineDrawing()) modes_.push_back(&kAsciiCharacterSet);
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
  std::string enter;
  for (const Mode* mode : modes_) enter += mode->set;
  WriteAll(enter + "\x1b[0m\x1b[H\x1b[2J");
  UpdateSize();
  if (!LinuxConsole()) {
    Enable(kMetaSendsEscape);
    QueryTerminal();
  }
  Enable(kBracketedPaste);
  // Windows Terminal reached over SSH does not pass WT_SESSION: ask wherever the kitty query
  // went unanswered. Terminals ignore private modes they do not know; a multiplexer and the
  // Linux console are left alone.
  if (!kitty_ && !environment_.Multiplexer && !LinuxConsole()) {
    win32_ = true;
    Enable(kWin32Input);
  }
  if (LinuxConsole()) linux_shift_ = ReadLinuxShift().has_value();
  // The Linux console reports only X10-style cells (no SGR) and gives gpm's selection up for
  // them: it keeps the mouse.
  if (options_.Mouse && !LinuxConsole()) {
    mouse_ = true;
    Enable(kMouseReporting);
  }
}

void TerminalConsole::Enable(const TerminalMode& mode) {
  WriteAll(mode.set);
  SignalBlock block;
  modes_.push_back(&mode);
  UpdateSignalStrings();
}

void TerminalConsole::QueryTerminal() {
  // A kitty flags answer that comes before the device attributes means the protocol is there.
  WriteAll(kQueries);
  const int64_t deadline = NowMs() + options_.QueryTimeoutMs;
  bool kitty_answered = false, synchronized_answered = false;
  for (bool answered = false; !answered;) {
    for (TerminalReply reply : decoder_.TakeReplies()) {
      if (reply == TerminalReply::KittyFlags) kitty_answered = true;
      if (reply == TerminalReply::SynchronizedOutput) synchronized_answered = true;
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
  if (std::optional<int> style = decoder_.ReportedCursorStyle()) {
    cursor_reset_ = "\x1b[" + std::to_string(*style) + " q";
    AddCursorMode();
  }
  if (synchronized_answered) {
    synchronized_ = true;
    SignalBlock block;
    modes_.push_back(&kSynchronizedOutput);
    UpdateSignalStrings();
  }
  if (kitty_answered) {
    kitty_ = true;
    decoder_.SetKittyMode(true);
    Enable(kKittyKeyboard);
  }
}

void TerminalConsole::AddCursorMode() {
  if (cursor_mode_added_) return;
  cursor_mode_ = {"", cursor_reset_.c_str()};
  SignalBlock block;
  modes_.push_back(&cursor_mode_);
  cursor_mode_added_ = true;
  UpdateSignalStrings();
}

void TerminalConsole::UpdateSignalStrings() {
  std::string enter, restore;
  for (const Mode* mode : modes_) enter += mode->set;
  for (auto it = modes_.rbegin(); it != modes_.rend(); ++it) restore += (*it)->reset;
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
  for (const std::string& line : lines) text += glyphs_.Text(line) + "\n";
  WriteRaw(output_fd_, text.data(), text.size());
}

bool TerminalConsole::JobControl() const {
  // A job-control shell runs each job in a process group of its own, apart from the shell's
  // session; without one a stop would leave the terminal to nobody.
  if (g_installed[SIGTSTP] && g_previous[SIGTSTP].sa_handler == SIG_IGN) return false;
  return getpgrp() != getsid(0);
}

bool TerminalConsole::Suspend() {
  if (!active_ || !JobControl()) return false;
  raise(SIGTSTP);  // the stop handler puts the terminal back, stops, and sets it up again
  HandleWake();    // draws everything again
  return true;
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
    std::string notice = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
    std::vector<std::u32string> lines;
    for (std::u32string_view text : kTooSmallNotice) {
      lines = WrapText(text, columns_, rows_);
      if (WrapText(text, columns_, rows_ + 1).size() == lines.size()) break;  // all of it fits
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) notice += "\r\n";
      notice += glyphs_.Unicode(lines[i]);
    }
    WriteAll(notice);
    notice_shown_ = true;
    renderer_.Invalidate();
    return;
  }
  notice_shown_ = false;
  if (!have_frame_) return;
  std::string out = renderer_.Render(frame_, cursor_);
  if (out.empty()) return;
  if (renderer_.CursorShapeSent() && !cursor_mode_added_) {
    cursor_reset_ = LinuxConsole() ? kLinuxCursorShapeDefault : kCursorShapeDefault;
    AddCursorMode();
  }
  if (synchronized_) out = kBeginFrame + out + kEndFrame;
  WriteAll(out);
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
    last_input_ms_ = NowMs();
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (decoder_.HasPending()) pending_since_ms_ = last_input_ms_;
  }
  return true;
}

void TerminalConsole::ResolvePendingEscape() {
  const int64_t now = NowMs();
  if (decoder_.InPaste()) {
    if (now - last_input_ms_ >= kPasteSilenceMs) decoder_.EndPaste();
    return;  // inside a paste an Esc is text: only the paste's end is waited for
  }
  if (decoder_.HasPending() && now - pending_since_ms_ >= environment_.EscapeDelayMs)
    decoder_.Flush();
}

bool TerminalConsole::EventWaiting() const {
  return decoder_.HasKey() || decoder_.ShiftChanged() || linux_shift_changed_;
}

bool TerminalConsole::PollOnce(int timeout_ms) {
  pollfd fds[2] = {{input_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
  int ready = poll(fds, 2, timeout_ms);
  if (ready < 0) {
    if (errno == EINTR) return false;
    throw std::system_error(errno, std::generic_category(), "cannot wait for the terminal");
  }
  // A hung-up terminal stays readable forever: end rather than spin.
  if ((fds[0].revents & POLLIN) && !ReadInput())
    throw std::runtime_error("the terminal has closed");
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL) && !(fds[0].revents & POLLIN)) {
    throw std::runtime_error("the terminal has closed");
  }
  ResolvePendingEscape();
  // Keys typed while the notice was up (before a resize read below) were typed blind:
  // nothing of the screen could be seen, so none of them may act.
  if (TooSmall()) decoder_.DiscardKeys();
  bool event = false;
  if (fds[1].revents & POLLIN) {
    HandleWake();
    event = true;
  }
  if (linux_shift_) {
    std::optional<uint8_t> state = ReadLinuxShift();
    if (state && *state != linux_shift_state_) {
      linux_shift_state_ = *state;
      linux_shift_changed_ = true;
    }
  }
  // A shift change read here (also by PollKey) stays waiting until a wait has returned for
  // it, so the key bar never sleeps showing modifiers that are no longer held.
  return event || EventWaiting();
}

std::optional<uint16_t> TerminalConsole::PollKey() {
  if (!decoder_.HasKey() && active_) PollOnce(0);
  if (TooSmall()) decoder_.DiscardKeys();
  return decoder_.NextKey();
}

void TerminalConsole::WaitForEvent(int timeout_ms) {
  if (!active_) return;
  const int64_t deadline = timeout_ms < 0 ? -1 : NowMs() + timeout_ms;
  for (;;) {
    if (EventWaiting()) break;
    const int64_t now = NowMs();
    int64_t wait = deadline < 0 ? -1 : std::max<int64_t>(deadline - now, 0);
    auto limit = [&wait](int64_t most) { wait = wait < 0 ? most : std::min(wait, most); };
    if (decoder_.InPaste()) {
      limit(std::max<int64_t>(last_input_ms_ + kPasteSilenceMs - now, 0));
    } else if (decoder_.HasPending()) {
      limit(std::max<int64_t>(pending_since_ms_ + environment_.EscapeDelayMs - now, 0));
    }
    if (linux_shift_) limit(kLinuxShiftPollMs);
    if (PollOnce(static_cast<int>(wait))) break;
    if (deadline >= 0 && NowMs() >= deadline) break;
  }
  // The caller looks at the shift state next: the changes so far are taken.
  decoder_.TakeShiftChange();
  linux_shift_changed_ = false;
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
