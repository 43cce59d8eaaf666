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

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/renderer.h"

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
  EXPECT_LT(out.find("\x1b[0 q"), leave);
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
  Renderer renderer;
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
  pty.ReadUntil("keys are ignored until the window is at least 80×25");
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
template <typename Body>
pid_t Child(Pty& pty, Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    // A process group of its own within the test's session: not orphaned, so a stop signal
    // really stops it, wherever the test itself runs.
    setpgid(0, 0);
    auto console = TerminalConsole::Start(Patient(), pty.Slave(), pty.Slave(), Xterm());
    body(*console);
    _exit(0);
  }
  pty.ReadUntil("\x1b[c");
  pty.Type(kDeviceAttributes);
  return pid;
}

TEST(TerminalConsole, FatalSignalsRestoreTheTerminalAndStillEndTheProgram) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT}) {
    Pty pty;
    const termios original = pty.Settings();
    pid_t pid = Child(pty, [sig](TerminalConsole& console) {
      console.Present(Frame("ALIVE"), CursorState{});
      raise(sig);
      _exit(99);
    });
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
  pty.ReadUntil("\x1b[?1049l");
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(SameSettings(pty.Settings(), original));

  kill(pid, SIGCONT);
  pty.ReadUntil("\x1b[?1049h");
  pty.ReadUntil("HELLO");
  EXPECT_FALSE(pty.Settings().c_lflag & ICANON);
  pty.Type("k");
  pty.ReadUntil("done");
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(SameSettings(pty.Settings(), original));
}

}  // namespace
}  // namespace vuvi
