// The terminal console on a pseudo-terminal: the test holds the terminal's side (the master),
// answers the start-up queries like a terminal would and reads what the program draws.
#include "platform/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/key_codes.h"
#include "platform/renderer.h"
#include "platform/terminfo.h"
#include "unit/platform/fake_terminal.h"

namespace vuvi {
namespace {

// Upper bound for output to arrive; waits end as soon as it does.
constexpr int kPatienceMs = 10000;
constexpr const char* kDeviceAttributes = "\x1b[?62;22c";

class Pty {
 public:
  Pty(int columns = 80, int rows = 25) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("pty");
    Resize(columns, rows);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    close(master_);
    close(slave_);
  }
  int Slave() const { return slave_; }
  int Master() const { return master_; }

  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // Bytes typed on the terminal.
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Reads the program's output up to and including marker; what follows it is kept for the
  // next call.
  std::string ReadUntil(std::string_view marker) {
    std::string seen = std::move(unread_);
    unread_.clear();
    while (seen.find(marker) == std::string::npos) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, kPatienceMs) <= 0) {
        ADD_FAILURE() << "no output holding the expected text";
        break;
      }
      char buffer[8192];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) seen.append(buffer, size_t(n));
    }
    const std::size_t end = seen.find(marker);
    if (end != std::string::npos) {
      unread_ = seen.substr(end + marker.size());
      seen.resize(end + marker.size());
    }
    return seen;
  }
  // Answers the start-up queries once they have been sent; returns what came before.
  std::thread Answer(std::string reply, std::string* transcript) {
    return std::thread([this, reply, transcript] {
      *transcript = ReadUntil("\x1b[c");
      Type(reply);
    });
  }
  termios Settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string unread_;
};

TerminalEnvironment Xterm() {
  TerminalEnvironment env;
  env.Term = "xterm-256color";
  return env;
}

TerminalOptions Patient() {
  TerminalOptions options;
  options.QueryTimeoutMs = kPatienceMs;
  return options;
}

std::unique_ptr<TerminalConsole> StartOn(Pty& pty, const std::string& reply,
                                         std::string* transcript,
                                         TerminalEnvironment env = Xterm()) {
  std::thread answer = pty.Answer(reply, transcript);
  auto console = TerminalConsole::Start(Patient(), pty.Slave(), pty.Slave(), env);
  answer.join();
  return console;
}

VideoMemory Frame(std::string_view text) {
  VideoMemory video;
  for (std::size_t i = 0; i < text.size(); ++i)
    video.At(3 + int(i), 2) = Cell{uint8_t(text[i]), 0x1E};
  return video;
}

std::vector<uint16_t> WaitForKeys(TerminalConsole& console, std::size_t count) {
  std::vector<uint16_t> keys;
  for (int round = 0; round < 100 && keys.size() < count; ++round) {
    console.WaitForEvent(kPatienceMs);
    while (std::optional<uint16_t> key = console.PollKey()) keys.push_back(*key);
  }
  return keys;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(TerminalConsole, StartsInRawModeOnTheAlternateScreenAndFinishesClean) {
  Pty pty;
  const termios original = pty.Settings();
  std::string transcript;
  auto console = StartOn(pty, kDeviceAttributes, &transcript);
  EXPECT_FALSE(console->KittyKeyboard());
  EXPECT_NE(transcript.find("\x1b[?1049h"), std::string::npos);
  EXPECT_LT(transcript.find("\x1b[?1049h"), transcript.find("\x1b[?u\x1b[c"));
  const termios raw = pty.Settings();
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(console->StartupCursorShape(), kStartupCursorShape);
  EXPECT_FALSE(console->Monochrome());

  console->Finish({"Bye \x01", "second line"});
  const std::string out = pty.ReadUntil("second line");
  const std::size_t leave = out.find("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  // The terminal did not report its cursor style and no frame changed it: none is sent.
  EXPECT_EQ(out.find(" q"), std::string::npos);
  EXPECT_LT(out.find("\x1b[?25h"), leave);
  EXPECT_LT(leave, out.find("Bye ☺"));
  EXPECT_EQ(out.find("\x1b[<u"), std::string::npos) << "kitty flags were never pushed";
  EXPECT_TRUE(SameSettings(pty.Settings(), original));
  console->Finish({"again"});  // a second Finish does nothing
}

TEST(TerminalConsole, DestructorRestoresTheTerminal) {
  Pty pty;
  const termios original = pty.Settings();
  std::string transcript;
  StartOn(pty, kDeviceAttributes, &transcript).reset();
  pty.ReadUntil("\x1b[?1049l");
  EXPECT_TRUE(SameSettings(pty.Settings(), original));
}

TEST(TerminalConsole, InputThatIsNotATerminalIsRefused) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  try {
    TerminalConsole::Start(TerminalOptions{}, fds[0], fds[1], Xterm());
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("not a terminal"), std::string::npos);
  }
  close(fds[0]);
  close(fds[1]);
}

TEST(TerminalConsole, LinuxConsoleGetsNoQueriesAndItsOwnCursorCodes) {
  Pty pty;
  TerminalEnvironment linux_console;
  linux_console.Term = "linux";
  auto console = TerminalConsole::Start(Patient(), pty.Slave(), pty.Slave(), linux_console);
  EXPECT_FALSE(console->LinuxConsoleShift());  // a pseudo-terminal is no Linux console
  console->Present(Frame("HELLO"), CursorState{4, 2, 0x0607});
  console->Finish({"end"});
  const std::string out = pty.ReadUntil("end");
  EXPECT_EQ(out.find("\x1b[c"), std::string::npos);
  EXPECT_EQ(out.find(" q"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?2c"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?0c"), std::string::npos);
}

TEST(TerminalConsole, KittyProtocolWhenItsAnswerComesFirst) {
  Pty pty;
  std::string transcript;
  auto console = StartOn(pty, std::string("\x1b[?0u") + kDeviceAttributes, &transcript);
  ASSERT_TRUE(console->KittyKeyboard());
  pty.ReadUntil("\x1b[>31u");

  pty.Type("\x1b[57441;2u");  // left Shift pressed
  console->WaitForEvent(kPatienceMs);
  EXPECT_EQ(console->ShiftState(), kShiftLeft);
  EXPECT_EQ(console->PollKey(), std::nullopt);
  pty.Type("\x1b[57441;1:3u\x1b[27u\x1b[27;1:3u");  // Shift up, Esc down and up
  EXPECT_EQ(WaitForKeys(*console, 1), std::vector<uint16_t>{0x1B});
  EXPECT_EQ(console->ShiftState(), 0);

  console->Finish();
  const std::string out = pty.ReadUntil("\x1b[?1049l");
  EXPECT_NE(out.find("\x1b[<u"), std::string::npos);
}

TEST(TerminalConsole, NoKittyProtocolWhenItsAnswerComesLate) {
  Pty pty;
  std::string transcript;
  auto console = StartOn(pty, std::string(kDeviceAttributes) + "\x1b[?0u", &transcript);
  EXPECT_FALSE(console->KittyKeyboard());
  pty.Type("q");
  EXPECT_EQ(WaitForKeys(*console, 1), std::vector<uint16_t>{'q'});  // the late answer is no key
}

TEST(TerminalConsole, PresentWritesTheRendererDiffOnlyWhenSomethingChanged) {
  Pty pty;
  std::string transcript;
  auto console = StartOn(pty, kDeviceAttributes, &transcript);
  const VideoMemory frame = Frame("HELLO");
  const CursorState cursor{7, 2, 0x0607};
  Renderer renderer(console->Colours());
  const std::string expected = renderer.Render(frame, cursor);
  console->Present(frame, cursor);
  const std::string out = pty.ReadUntil(expected);
  EXPECT_EQ(out.substr(out.size() - expected.size()), expected);

  console->Present(frame, cursor);
  ASSERT_EQ(write(pty.Slave(), "<MARK>", 6), 6);
  EXPECT_EQ(pty.ReadUntil("<MARK>"), "<MARK>");

  VideoMemory changed = frame;
  changed.At(3, 2).Char = 'J';
  console->Present(changed, cursor);
  const std::string diff = renderer.Render(changed, cursor);
  EXPECT_EQ(pty.ReadUntil(diff), diff);
}

TEST(TerminalConsole, KeysAreDecoded) {
  Pty pty;
  std::string transcript;
  auto console = StartOn(pty, kDeviceAttributes, &transcript);
  pty.Type("\x1bOP\xc3\xa4\x1b[1;5D\x1bx\r");
  EXPECT_EQ(WaitForKeys(*console, 5), (std::vector<uint16_t>{0x3B00, 0x84, 0x7300, 0x2D00, 0x0D}));
}

TEST(TerminalConsole, ResizeShowsANoticeWhileTooSmallThenTheScreenAgain) {
  Pty pty;
  std::string transcript;
  auto console = StartOn(pty, kDeviceAttributes, &transcript);
  console->Present(Frame("HELLO"), CursorState{1, 1, kHiddenCursor});
  pty.ReadUntil("HELLO");

  pty.Resize(60, 20);
  raise(SIGWINCH);
  console->WaitForEvent(kPatienceMs);
  EXPECT_EQ(console->Columns(), 60);
  pty.ReadUntil("80×25");
  // Frames drawn meanwhile wait for a terminal that can show them.
  console->Present(Frame("WORLD"), CursorState{1, 1, kHiddenCursor});

  pty.Resize(100, 30);
  raise(SIGWINCH);
  console->WaitForEvent(kPatienceMs);
  const std::string out = pty.ReadUntil("WORLD");
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(console->Rows(), 30);
}

// Runs body in a child process that owns a console on the pty; the parent answers the
// queries. Returns the child's pid.
// How the child process is started.
struct ChildSetup {
  // Runs before the console starts (handlers installed before ours).
  void (*before)(int sig) = nullptr;
  int sig = 0;
  // A session of its own, as without a job-control shell; else a process group of its own
  // within the test's session, as a job-control shell starts a job.
  bool own_session = false;
};

template <typename Body>
pid_t Child(Pty& pty, Body body, ChildSetup setup = {}) {
  pid_t pid = fork();
  if (pid == 0) {
    // Not orphaned, so a stop signal really stops it, wherever the test itself runs.
    if (setup.own_session) {
      setsid();
    } else {
      setpgid(0, 0);
    }
    if (setup.before) setup.before(setup.sig);
    auto console = TerminalConsole::Start(Patient(), pty.Slave(), pty.Slave(), Xterm());
    body(*console);
    _exit(0);
  }
  pty.ReadUntil("\x1b[c");
  pty.Type(kDeviceAttributes);
  return pid;
}

TEST(TerminalConsole, FatalSignalsRestoreTheTerminalAndStillEndTheProgram) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT, SIGILL, SIGPIPE}) {
    Pty pty;
    const termios original = pty.Settings();
    // With no handler of its own before ours (a sanitizer's would rightly take over).
    ChildSetup setup;
    setup.before = [](int s) { signal(s, SIG_DFL); };
    setup.sig = sig;
    pid_t pid = Child(
        pty,
        [sig](TerminalConsole& console) {
          console.Present(Frame("ALIVE"), CursorState{});
          raise(sig);
          _exit(99);
        },
        setup);
    const std::string out = pty.ReadUntil("\x1b[?1049l");
    EXPECT_NE(out.find("ALIVE"), std::string::npos) << sig;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status)) << sig;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
    }
    EXPECT_TRUE(SameSettings(pty.Settings(), original)) << sig;
  }
}

TEST(TerminalConsole, MouseReportsAreReadAndNoMouseLeavesTheMouseAlone) {
  {
    Pty pty;
    std::string transcript;
    auto console = StartOn(pty, kDeviceAttributes, &transcript);
    EXPECT_TRUE(console->MouseReporting());
    pty.Type("\x1b[<0;300;7Mk\x1b[<0;300;7m\x1b[<65;2;3M");
    EXPECT_EQ(WaitForKeys(*console, 3), (std::vector<uint16_t>{key::Mouse, 'k', key::Mouse}));
    EXPECT_EQ(console->LastMouse(), (MouseEvent{MouseEvent::Action::WheelDown, 0, 2, 3, 0}));
  }
  Pty pty;
  TerminalOptions options = Patient();
  options.Mouse = false;
  std::string transcript;
  std::thread answer = pty.Answer(kDeviceAttributes, &transcript);
  auto console = TerminalConsole::Start(options, pty.Slave(), pty.Slave(), Xterm());
  answer.join();
  EXPECT_FALSE(console->MouseReporting());
  console->Finish({"end"});
  EXPECT_EQ(pty.ReadUntil("end").find("?1000"), std::string::npos);
}

TEST(TerminalConsole, MouseSettingOfTheEnvironment) {
  EXPECT_FALSE(MouseOffInEnvironment(nullptr));
  EXPECT_FALSE(MouseOffInEnvironment(""));
  EXPECT_FALSE(MouseOffInEnvironment("0"));
  EXPECT_TRUE(MouseOffInEnvironment("1"));
  EXPECT_TRUE(MouseOffInEnvironment("yes"));
}

TEST(TerminalConsole, StopRestoresAndContinueRedraws) {
  Pty pty;
  const termios original = pty.Settings();
  pid_t pid = Child(pty, [](TerminalConsole& console) {
    console.Present(Frame("HELLO"), CursorState{});
    raise(SIGTSTP);
    console.WaitForEvent(kPatienceMs);  // woken by the continue: draws everything again
    WaitForKeys(console, 1);            // until the test has looked at the terminal
    console.Finish({"done"});
  });
  EXPECT_NE(pty.ReadUntil("\x1b[?1049l").find("\x1b[?1000l"), std::string::npos);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(SameSettings(pty.Settings(), original));

  kill(pid, SIGCONT);
  pty.ReadUntil("\x1b[?1000h");
  pty.ReadUntil("HELLO");
  EXPECT_FALSE(pty.Settings().c_lflag & ICANON);
  pty.Type("k");
  pty.ReadUntil("done");
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(SameSettings(pty.Settings(), original));
}

// True when the program side has input it has not read yet.
bool Unread(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

// Waits until typed bytes have reached the program side.
void WaitUntilReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  ASSERT_GT(poll(&p, 1, kPatienceMs), 0);
}

// Everything the program wrote up to now.
std::string OutputSoFar(Pty& pty) {
  EXPECT_EQ(write(pty.Slave(), "<MARK>", 6), 6);
  std::string out = pty.ReadUntil("<MARK>");
  return out.substr(0, out.size() - 6);
}

TEST(TerminalConsole, ModesAreSetAndEveryWayOutPutsBackWhatWasSet) {
  struct Case {
    const char* name;
    TerminalEnvironment env;
    std::string reply;  // empty: a terminal that is not asked
    bool meta_sends_escape, win32, kitty;
  };
  TerminalEnvironment tmux = Xterm(), windows = Xterm(), linux_console;
  tmux.Term = "screen";
  tmux.Multiplexer = true;
  windows.WindowsTerminal = true;
  linux_console.Term = "linux";
  const std::string kitty_reply = std::string("\x1b[?0u") + kDeviceAttributes;
  const Case cases[] = {
      // win32-input-mode is asked for wherever the kitty query went unanswered.
      {"xterm", Xterm(), kDeviceAttributes, true, true, false},
      {"Windows Terminal", windows, kDeviceAttributes, true, true, false},
      {"kitty", Xterm(), kitty_reply, true, false, true},
      {"tmux", tmux, kDeviceAttributes, true, false, false},
      {"Linux console", linux_console, "", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    std::string start;
    std::unique_ptr<TerminalConsole> console;
    if (c.reply.empty()) {
      console = TerminalConsole::Start(Patient(), pty.Slave(), pty.Slave(), c.env);
    } else {
      console = StartOn(pty, c.reply, &start, c.env);
    }
    start += OutputSoFar(pty);
    EXPECT_EQ(console->Win32Input(), c.win32);
    EXPECT_EQ(console->KittyKeyboard(), c.kitty);

    // The user's xterm had metaSendsEscape on already: the way out must leave it on.
    testing::FakeTerminal terminal;
    terminal.Feed("\x1b[?1036h");
    terminal.Feed(start);
    EXPECT_EQ(terminal.MetaSendsEscape(), true);
    if (c.meta_sends_escape) {
      EXPECT_NE(start.find("\x1b[?1036s\x1b[?1036h"), std::string::npos) << "saved, then set";
    } else {
      EXPECT_EQ(start.find("1036"), std::string::npos);
    }
    EXPECT_EQ(terminal.Mode(2004), true);
    // Button reports with SGR cells; the Linux console keeps its mouse for gpm.
    const bool mouse = c.env.Term != "linux";
    EXPECT_EQ(terminal.Mode(1000).value_or(false), mouse);
    EXPECT_EQ(terminal.Mode(1006).value_or(false), mouse);
    EXPECT_FALSE(terminal.Mode(1002).has_value() || terminal.Mode(1003).has_value());
    EXPECT_EQ(terminal.Mode(9001).value_or(false), c.win32);
    EXPECT_EQ(terminal.KittyStack(), c.kitty ? std::vector<int>{31} : std::vector<int>{});
    EXPECT_TRUE(terminal.AlternateScreen());

    console->Finish({"end"});
    terminal.Feed(pty.ReadUntil("end"));
    EXPECT_TRUE(terminal.MetaSendsEscape());
    EXPECT_EQ(terminal.Mode(2004), false);
    EXPECT_EQ(terminal.Mode(1000), mouse ? std::optional<bool>(false) : std::nullopt);
    EXPECT_EQ(terminal.Mode(1006), mouse ? std::optional<bool>(false) : std::nullopt);
    EXPECT_EQ(terminal.Mode(9001), c.win32 ? std::optional<bool>(false) : std::nullopt);
    EXPECT_TRUE(terminal.KittyStack().empty());
    EXPECT_FALSE(terminal.AlternateScreen());
    EXPECT_TRUE(terminal.CursorVisible());
  }
}

TEST(TerminalConsole, AltKeysAsEscPlusKeyAndPastesAsText) {
  Pty pty;
  std::string transcript;
  auto console = StartOn(pty, kDeviceAttributes, &transcript);
  // Alt-D with metaSendsEscape on, Alt-ä on a Finnish keyboard, a real ä, then a paste with a
  // line end and an Esc inside, then Enter typed.
  pty.Type(
      "\x1b"
      "d\x1bä\xc3\xa4\x1b[200~Oulu\r\x1b\x1b[201~\r");
  EXPECT_EQ(
      WaitForKeys(*console, 8),
      (std::vector<uint16_t>{key::AltD, 0x2800, 0x84, key::PastedChar('O'), key::PastedChar('u'),
                             key::PastedChar('l'), key::PastedChar('u'), key::Enter}));
}

TEST(TerminalConsole, SynchronizedOutputOnlyWhereTheTerminalReportsIt) {
  struct Case {
    const char* name;
    std::string reply;
    bool synchronized;
  };
  const Case cases[] = {
      {"reported reset", std::string("\x1b[?2026;2$y") + kDeviceAttributes, true},
      {"reported set", std::string("\x1b[?2026;1$y") + kDeviceAttributes, true},
      {"not recognized", std::string("\x1b[?2026;0$y") + kDeviceAttributes, false},
      {"no answer", kDeviceAttributes, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    std::string start;
    auto console = StartOn(pty, c.reply, &start);
    EXPECT_NE(start.find("\x1b[?2026$p"), std::string::npos);
    EXPECT_EQ(console->SynchronizedOutput(), c.synchronized);
    console->Present(Frame("HELLO"), CursorState{1, 1, kHiddenCursor});
    const std::string frame = OutputSoFar(pty);
    ASSERT_NE(frame.find("HELLO"), std::string::npos);
    if (c.synchronized) {
      EXPECT_LT(frame.find("\x1b[?2026h"), frame.find("\x1b[H")) << "the frame begins the update";
      EXPECT_EQ(frame.substr(frame.size() - 8), "\x1b[?2026l") << "and ends it";
    } else {
      EXPECT_EQ(frame.find("2026"), std::string::npos);
    }
    console->Present(Frame("HELLO"), CursorState{1, 1, kHiddenCursor});
    EXPECT_EQ(OutputSoFar(pty), "") << "nothing changed: nothing at all";
  }
}

// The key bar follows the shift state the way the browse loop does: look at the state, take
// the keys, sleep. Two modifier releases read in one go, or the second read while taking
// keys after the state was looked at, must never leave the loop asleep with a modifier shown
// that is no longer held.
TEST(TerminalConsole, BackToBackModifierReleasesNeverLeaveAModifierShown) {
  Pty pty;
  std::string transcript;
  auto console = StartOn(pty, std::string("\x1b[?0u") + kDeviceAttributes, &transcript);
  ASSERT_TRUE(console->KittyKeyboard());
  const std::vector<std::string> events = {
      "\x1b[57441;2u", "\x1b[57442;6u", "\x1b[57441;5:3u", "\x1b[57442;1:3u",  // Shift, Ctrl
      "\x1b[57441;2u", "\x1b[57447;2u", "\x1b[57441;2:3u", "\x1b[57447;1:3u",  // both Shifts
      "\x1b[57443;3u", "\x1b[57442;7u", "\x1b[57443;5:3u", "\x1b[57442;1:3u",  // Alt, Ctrl
  };
  std::mt19937 random(2026);
  uint8_t shown = 0;
  auto browse_pass = [&] {
    shown = console->ShiftState();
    while (console->PollKey()) {
    }
  };
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    for (std::size_t i = 0; i < events.size();) {
      // A random number of events in one write, read by the wait or by taking keys.
      std::string chunk;
      for (std::size_t n = 1 + random() % 4; n > 0 && i < events.size(); --n) chunk += events[i++];
      pty.Type(chunk);
      WaitUntilReadable(pty.Slave());
      if (random() % 2) console->WaitForEvent(kPatienceMs);
      browse_pass();
    }
    // The loop goes to sleep now: what it shows is what is held, or the wait ends at once.
    while (console->EventWaiting() || Unread(pty.Slave())) {
      console->WaitForEvent(kPatienceMs);
      browse_pass();
    }
    ASSERT_EQ(shown, 0);
  }
}

TEST(TerminalConsole, KeysWhileTheWindowIsTooSmallAreIgnored) {
  Pty pty;
  std::string transcript;
  auto console = StartOn(pty, kDeviceAttributes, &transcript);
  console->Present(Frame("HELLO"), CursorState{1, 1, kHiddenCursor});
  pty.ReadUntil("HELLO");

  pty.Resize(79, 25);
  raise(SIGWINCH);
  console->WaitForEvent(kPatienceMs);
  pty.ReadUntil("80×25");
  // Down, Alt-D, Esc, Enter, all typed blind.
  pty.Type(
      "\x1b[B\x1b"
      "d\x1b[27u\r");
  while (Unread(pty.Slave())) EXPECT_EQ(console->PollKey(), std::nullopt);
  EXPECT_FALSE(console->EventWaiting());

  pty.Resize(80, 25);
  raise(SIGWINCH);
  console->WaitForEvent(kPatienceMs);
  pty.ReadUntil("HELLO");  // a size that fits draws the screen again
  pty.Type("q");
  EXPECT_EQ(WaitForKeys(*console, 1), std::vector<uint16_t>{'q'});
}

TEST(TerminalConsole, CharacterSetsFollowTheLocaleTermAndChoice) {
  struct Case {
    const char* name;
    std::string term, codeset;
    std::optional<Charset> choice;
    std::string frame_line, closing, typed;  // a frame's ─, the closing line "ä─", ä typed
    uint16_t typed_key;
  };
  const Case cases[] = {
      {"UTF-8 locale", "xterm", "UTF-8", std::nullopt, "─", "ä─", "\xc3\xa4", 0x84},
      // ä in the C locale: shown as a, and typed it is no key at all (never the meta bit's
      // Alt-D, which marks the user deleted).
      {"C locale", "xterm", "ANSI_X3.4-1968", std::nullopt, "\x1b(0q", "a-", "\xe4z", 'z'},
      {"Latin-1 locale", "xterm", "ISO-8859-1", std::nullopt, "\x1b(0q", "\xe4-", "\xe4", 0x84},
      {"SyncTERM", "syncterm", "UTF-8", std::nullopt, "\xc4", "\x84\xc4", "\x84", 0x84},
      {"--charset cp437", "xterm", "UTF-8", Charset::Cp437, "\xc4", "\x84\xc4", "\x84", 0x84},
      {"--charset utf8", "syncterm", "ANSI_X3.4-1968", Charset::Utf8, "─", "ä─", "\xc3\xa4", 0x84},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    TerminalEnvironment env = Xterm();
    env.Term = c.term;
    env.Codeset = c.codeset;
    TerminalOptions options = Patient();
    options.CharacterSet = c.choice;
    std::string start;
    std::thread answer = pty.Answer(kDeviceAttributes, &start);
    auto console = TerminalConsole::Start(options, pty.Slave(), pty.Slave(), env);
    answer.join();
    console->Present(Frame("\xc4\xc4"), CursorState{1, 1, kHiddenCursor});
    const std::string frame = OutputSoFar(pty);
    EXPECT_NE(frame.find(c.frame_line), std::string::npos);
    pty.Type(c.typed);
    EXPECT_EQ(WaitForKeys(*console, 1), std::vector<uint16_t>{c.typed_key});
    console->Finish({"\x84\xc4", "end"});
    const std::string out = pty.ReadUntil("end");
    EXPECT_NE(out.find(c.closing + "\r\n"), std::string::npos);
    const bool line_drawing = c.frame_line.rfind("\x1b(0", 0) == 0;
    EXPECT_EQ(out.find("\x1b(B") != std::string::npos, line_drawing)
        << "ASCII again on the way out";
  }
}

TEST(TerminalConsole, SuspendStopsLikeCtrlZInAShellAndRedrawsOnContinue) {
  Pty pty;
  const termios original = pty.Settings();
  pid_t pid = Child(pty, [](TerminalConsole& console) {
    console.Present(Frame("HELLO"), CursorState{});
    const bool suspended = console.Suspend();
    WaitForKeys(console, 1);  // until the test has looked at the terminal
    console.Finish({suspended ? "suspended" : "refused"});
  });
  pty.ReadUntil("HELLO");
  EXPECT_NE(pty.ReadUntil("\x1b[?1049l").find("\x1b[?1000l"), std::string::npos);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(SameSettings(pty.Settings(), original));

  kill(pid, SIGCONT);
  pty.ReadUntil("\x1b[?1000h");
  pty.ReadUntil("HELLO");
  pty.Type("k");
  pty.ReadUntil("suspended");
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TerminalConsole, SuspendIsRefusedWithoutJobControl) {
  Pty pty;
  ChildSetup setup;
  setup.own_session = true;  // no shell's job: nobody would take the terminal over
  pid_t pid = Child(
      pty,
      [](TerminalConsole& console) {
        console.Present(Frame("HELLO"), CursorState{});
        console.Finish({console.Suspend() ? "suspended" : "refused"});
      },
      setup);
  const std::string out = pty.ReadUntil("refused");
  EXPECT_EQ(out.find("suspended"), std::string::npos);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The handler another part of the process installed before the console (a sanitizer's, a
// debugger's): it writes a mark to the terminal and ends the process its own way.
int g_mark_fd = -1;
void WriteMark() {
  [[maybe_unused]] ssize_t n = write(g_mark_fd, "<CHAINED>", 9);
}
extern "C" void PlainHandler(int) {
  WriteMark();
  _exit(42);
}
extern "C" void InfoHandler(int, siginfo_t* info, void*) {
  if (info != nullptr) WriteMark();
  _exit(43);
}

TEST(TerminalConsole, HandlersInstalledBeforeRunAfterTheTerminalIsRestored) {
  struct Case {
    int sig;
    bool with_info;
    int exit_code;
  };
  for (const Case& c : {Case{SIGTERM, false, 42}, Case{SIGSEGV, true, 43}, Case{SIGILL, false, 42},
                        Case{SIGPIPE, true, 43}}) {
    SCOPED_TRACE(c.sig);
    Pty pty;
    const termios original = pty.Settings();
    g_mark_fd = pty.Slave();
    ChildSetup setup;
    setup.sig = c.sig;
    setup.before = c.with_info ? [](int sig) {
      struct sigaction action {};
      action.sa_sigaction = InfoHandler;
      action.sa_flags = SA_SIGINFO;
      sigaction(sig, &action, nullptr);
    }
                               : [](int sig) { signal(sig, PlainHandler); };
    pid_t pid = Child(
        pty,
        [&c](TerminalConsole& console) {
          console.Present(Frame("ALIVE"), CursorState{});
          raise(c.sig);
          _exit(99);
        },
        setup);
    const std::string out = pty.ReadUntil("<CHAINED>");
    ASSERT_NE(out.find("\x1b[?1049l"), std::string::npos);
    EXPECT_LT(out.find("\x1b[?1049l"), out.find("<CHAINED>"));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit_code);
    EXPECT_TRUE(SameSettings(pty.Settings(), original));
  }
}

std::unique_ptr<TerminalConsole> StartWith(Pty& pty, const std::string& reply,
                                           const TerminalEnvironment& env,
                                           const TerminalOptions& options = Patient()) {
  std::string start;
  std::thread answer = pty.Answer(reply, &start);
  auto console = TerminalConsole::Start(options, pty.Slave(), pty.Slave(), env);
  answer.join();
  return console;
}

TEST(TerminalConsole, LettersOfAnEightBitLocaleNeverActAsKeysTheyAreNot) {
  // Every byte from A0h and ESC + that byte, as a Latin-1 keyboard sends them in xterm under
  // a Latin-1 and under the C locale. Each is a letter code page 437 has (typed as that
  // letter), an Alt key no browse command uses (ESC + ä is Alt-'), or nothing; never an Alt
  // command key (Alt-D, Alt-S, Alt-A, Alt-F, Alt-X), never Esc.
  const std::pair<const char*, std::string> locales[] = {{"Latin-1", "ISO-8859-1"},
                                                         {"C", "ANSI_X3.4-1968"}};
  const std::vector<uint16_t> kUnusedAltKeys = {0x2800, 0x2700, 0x1A00};
  for (const auto& [name, codeset] : locales) {
    SCOPED_TRACE(name);
    Pty pty;
    TerminalEnvironment env = Xterm();
    env.Codeset = codeset;
    auto console = StartWith(pty, kDeviceAttributes, env);
    const GlyphSet glyphs = GlyphSet::Locale(codeset);
    for (int byte = 0xA0; byte <= 0xFF; ++byte) {
      SCOPED_TRACE(byte);
      const uint8_t letter = glyphs.HighBytes()[byte - 0x80];
      for (bool with_esc : {false, true}) {
        std::string typed = with_esc ? "\x1b" : "";
        typed += static_cast<char>(byte);
        pty.Type(typed + "!");  // the ! marks the end of what this byte gave
        std::vector<uint16_t> keys = WaitForKeys(*console, letter != 0 && !with_esc ? 2 : 1);
        while (keys.empty() || keys.back() != '!') {
          const std::vector<uint16_t> more = WaitForKeys(*console, 1);
          keys.insert(keys.end(), more.begin(), more.end());
        }
        keys.pop_back();
        if (!with_esc) {
          EXPECT_EQ(keys, letter != 0 ? std::vector<uint16_t>{letter} : std::vector<uint16_t>{});
        } else {
          ASSERT_LE(keys.size(), 1u);
          if (!keys.empty()) {
            EXPECT_NE(std::find(kUnusedAltKeys.begin(), kUnusedAltKeys.end(), keys[0]),
                      kUnusedAltKeys.end())
                << keys[0];
          }
        }
      }
    }
    if (codeset == "ISO-8859-1") {
      // The letters a Nordic keyboard has, as CP437 bytes.
      pty.Type("\xe4\xf6\xe5\xc5\xd6\xc4\xfc\xe9");
      EXPECT_EQ(WaitForKeys(*console, 8),
                (std::vector<uint16_t>{0x84, 0x94, 0x86, 0x8F, 0x99, 0x8E, 0x81, 0x82}));
    }
  }
}

TEST(TerminalConsole, CursorStyleIsPutBackAsTheTerminalHadIt) {
  const std::string answered = std::string("\x1bP1$r2 q\x1b\\") + kDeviceAttributes;
  const std::string refused = std::string("\x1bP0$r\x1b\\") + kDeviceAttributes;
  struct Case {
    const char* name;
    std::string reply;
    bool cursor_shown;           // a frame shows the cursor (and so sets its shape)
    std::string expected_reset;  // the cursor-style bytes on the way out; empty: none
  };
  const Case cases[] = {
      {"answered, changed", answered, true, "\x1b[2 q"},
      {"answered, unchanged", answered, false, "\x1b[2 q"},
      {"refused, changed", refused, true, "\x1b[0 q"},
      {"refused, unchanged", refused, false, ""},
      {"unanswered, changed", kDeviceAttributes, true, "\x1b[0 q"},
      {"unanswered, unchanged", kDeviceAttributes, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    std::string start;
    std::thread answer = pty.Answer(c.reply, &start);
    auto console = TerminalConsole::Start(Patient(), pty.Slave(), pty.Slave(), Xterm());
    answer.join();
    start += OutputSoFar(pty);
    testing::FakeTerminal terminal;
    terminal.Feed(start);
    EXPECT_EQ(terminal.Queries(),
              (std::vector<std::string>{"kitty", "DECRQM 2026", "DECRQSS cursor style", "DA"}));
    console->Present(Frame("X"),
                     CursorState{3, 2, c.cursor_shown ? uint16_t{0x0407} : kHiddenCursor});
    const std::string frame = OutputSoFar(pty);
    console->Finish({"end"});
    std::string out = pty.ReadUntil("end");
    out = out.substr(0, out.find("\x1b[?1049l"));
    std::string resets;
    for (std::size_t at = out.find("\x1b["); at != std::string::npos;
         at = out.find("\x1b[", at + 1)) {
      const std::size_t q = out.find(" q", at);
      if (q != std::string::npos && out.find_first_not_of("0123456789", at + 2) == q)
        resets += out.substr(at, q + 2 - at);
    }
    EXPECT_EQ(resets, c.expected_reset);
    EXPECT_EQ(frame.find(" q") != std::string::npos, c.cursor_shown);
  }
}

TEST(TerminalConsole, CursorStyleIsPutBackOnSuspendToo) {
  Pty pty;
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    auto console = TerminalConsole::Start(Patient(), pty.Slave(), pty.Slave(), Xterm());
    console->Present(Frame("HELLO"), CursorState{3, 2, uint16_t{0x0407}});
    raise(SIGTSTP);
    _exit(0);
  }
  pty.ReadUntil("\x1b[c");
  pty.Type(std::string("\x1bP1$r6 q\x1b\\") + kDeviceAttributes);
  const std::string out = pty.ReadUntil("\x1b[?1049l");
  EXPECT_NE(out.find("\x1b[6 q"), std::string::npos);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  kill(pid, SIGCONT);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
}

TEST(TerminalConsole, ColoursFollowTheTerminalAndTheChoice) {
  struct Case {
    const char* name;
    std::string term, colorterm;
    int terminfo_colours;
    bool no_color;
    std::optional<ColourMode> choice;
    ColourMode expected;
  };
  const Case cases[] = {
      {"xterm", "xterm", "", 8, false, std::nullopt, ColourMode::Ansi16},
      {"TERM -256color", "xterm-256color", "", 0, false, std::nullopt, ColourMode::Ansi256},
      {"terminfo 256", "foot", "", 256, false, std::nullopt, ColourMode::Ansi256},
      {"COLORTERM", "xterm-256color", "truecolor", 256, false, std::nullopt,
       ColourMode::TrueColour},
      {"--colors 16", "xterm-256color", "truecolor", 256, false, ColourMode::Ansi16,
       ColourMode::Ansi16},
      {"--colors 256", "xterm", "", 8, false, ColourMode::Ansi256, ColourMode::Ansi256},
      {"NO_COLOR wins", "xterm-256color", "", 256, true, ColourMode::Ansi256,
       ColourMode::Monochrome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    TerminalEnvironment env = Xterm();
    env.Term = c.term;
    env.ColorTerm = c.colorterm;
    env.TerminfoColours = c.terminfo_colours;
    env.NoColor = c.no_color;
    TerminalOptions options = Patient();
    options.Colours = c.choice;
    auto console = StartWith(pty, kDeviceAttributes, env, options);
    EXPECT_EQ(console->Colours(), c.expected);
  }
  EXPECT_EQ(ParseColours("256"), ColourMode::Ansi256);
  EXPECT_EQ(ParseColours("truecolor"), ColourMode::TrueColour);
  EXPECT_EQ(ParseColours("88"), std::nullopt);
  EXPECT_GE(TerminfoColours("xterm-256color"), 256);
  EXPECT_EQ(TerminfoColours("no-such-terminal-type"), 0);
}

TEST(TerminalConsole, NamesUnderALocaleWithoutTheirLettersReadPlain) {
  // "Åke Öberg" on a C-locale terminal, drawn through the renderer into the model terminal.
  Pty pty;
  TerminalEnvironment env = Xterm();
  env.Codeset = "ANSI_X3.4-1968";
  auto console = StartWith(pty, kDeviceAttributes, env);
  console->Present(Frame("\x8f"
                         "ke \x99"
                         "berg \xe1"),
                   CursorState{1, 1, kHiddenCursor});
  testing::FakeTerminal terminal(80, 25, testing::FakeCharset::Ascii);
  terminal.Feed(OutputSoFar(pty));
  std::string shown;
  for (int x = 3; x <= 13; ++x) shown += terminal.At(x, 2).glyph;
  EXPECT_EQ(shown, "Ake Oberg s");
}

TEST(TerminalConsole, TheTooSmallNoticeStaysInsideTheWindowAtEverySize) {
  Pty pty;
  auto console = StartWith(pty, kDeviceAttributes, Xterm());
  for (int columns = 20; columns <= 79; columns += 1) {
    for (int rows : {3, 4, 5, 10, 24}) {
      SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
      pty.Resize(columns, rows);
      raise(SIGWINCH);
      console->WaitForEvent(kPatienceMs);
      ASSERT_EQ(console->Columns(), columns);
      const std::string out = OutputSoFar(pty);
      testing::FakeTerminal terminal(columns, rows);
      terminal.Feed(out);  // fails on any write outside the window or a scroll
      std::string text;
      for (int y = 1; y <= rows; ++y) {
        std::string line;
        for (int x = 1; x <= columns; ++x) line += terminal.At(x, y).glyph;
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) text += (text.empty() ? "" : " ") + line;
      }
      EXPECT_NE(text.find("80×25"), std::string::npos) << text;
      EXPECT_NE(text.find("small"), std::string::npos) << text;
      if (columns >= 52 && rows >= 2) {
        EXPECT_NE(text.find("keys are ignored"), std::string::npos);
      }
    }
  }
}

TEST(TerminalConsole, APasteWhoseEndNeverComesEndsAfterSilence) {
  Pty pty;
  auto console = StartWith(pty, kDeviceAttributes, Xterm());
  pty.Type("\x1b[200~ab\x1b[20");  // the end cut off after its first bytes
  EXPECT_EQ(WaitForKeys(*console, 2),
            (std::vector<uint16_t>{key::PastedChar('a'), key::PastedChar('b')}));
  // Silence: the paste ends by itself; what follows are keys again, Esc among them.
  console->WaitForEvent(2 * kPasteSilenceMs);
  pty.Type("q\x1b");
  EXPECT_EQ(WaitForKeys(*console, 2), (std::vector<uint16_t>{'q', key::Esc}));
}

TEST(TerminalConsole, EscDelaySetsHowLongAnEscWaitsForTheRestOfItsSequence) {
  // An Up arrow whose bytes arrive 150 ms apart, as over a slow connection.
  struct Case {
    int delay_ms;
    std::vector<uint16_t> keys;
  };
  const Case cases[] = {{kDefaultEscapeDelayMs, {key::Esc, '[', 'A'}}, {400, {key::Up}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay_ms);
    Pty pty;
    TerminalEnvironment env = Xterm();
    env.EscapeDelayMs = c.delay_ms;
    auto console = StartWith(pty, kDeviceAttributes, env);
    pty.Type("\x1b");
    WaitUntilReadable(pty.Slave());
    console->WaitForEvent(150);
    pty.Type("[A");
    EXPECT_EQ(WaitForKeys(*console, c.keys.size()), c.keys);
  }
  EXPECT_EQ(ParseEscapeDelay("300"), 300);
  EXPECT_EQ(ParseEscapeDelay("0"), 0);
  EXPECT_EQ(ParseEscapeDelay("fast"), std::nullopt);
  EXPECT_EQ(ParseEscapeDelay(nullptr), std::nullopt);
}

TEST(WrapText, WrapsAtBlanksAndCutsOnlyWhatDoesNotFit) {
  EXPECT_EQ(WrapText(U"aa bb cc", 5, 3), (std::vector<std::u32string>{U"aa bb", U"cc"}));
  EXPECT_EQ(WrapText(U"abcdefgh", 3, 5), (std::vector<std::u32string>{U"abc", U"def", U"gh"}));
  EXPECT_EQ(WrapText(U"aa bb cc", 2, 2), (std::vector<std::u32string>{U"aa", U"bb"}));
}

}  // namespace
}  // namespace vuvi
