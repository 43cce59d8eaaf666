// The whole editor on a pseudo-terminal under 8-bit locales (C and Latin-1): the bytes a
// Latin-1 keyboard sends for its letters, alone and with ESC in front (Alt or a meta key), are
// never taken as the commands whose codes they resemble (E4h is 'd' with the high bit, F8h
// 'x', D3h 'S', C1h 'A'). On the browse screen they do nothing; in a text field the letters
// code page 437 has are typed as its bytes and the others are left out.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal_console.h"
#include "support/bbs_fixture.h"
#include "unit/platform/fake_terminal.h"

namespace vuvi::test {
namespace {

using testing::FakeCharset;
using testing::FakeTerminal;

// The terminal's side of a pseudo-terminal of 80x25: what the editor draws goes into a model
// terminal, keys are typed as bytes.
class TerminalSide {
 public:
  explicit TerminalSide(FakeCharset charset) : screen_(80, 25, charset) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("pty");
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ioctl(master_, TIOCSWINSZ, &size);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~TerminalSide() {
    close(master_);
    close(slave_);
  }
  TerminalSide(const TerminalSide&) = delete;
  TerminalSide& operator=(const TerminalSide&) = delete;

  int Slave() const { return slave_; }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Takes in what the editor draws until the screen shows text (10 s at most), then the rest
  // of that frame: until the editor has drawn nothing for a moment.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Shows(text)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadWithin(static_cast<int>(left.count()))) return false;
    }
    while (ReadWithin(200)) {
    }
    return true;
  }
  bool Shows(const std::string& text) const {
    for (int row = 1; row <= 25; ++row) {
      if (Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= 80; ++column) text += screen_.At(column, row).glyph;
    return text;
  }
  // Each row as its text and its cells' colours.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) {
      std::string pens;
      for (int column = 1; column <= 80; ++column) {
        const testing::FakePen& pen = screen_.At(column, row).pen;
        pens += " " + pen.fg + "/" + pen.bg + (pen.blink ? "b" : "");
      }
      rows.push_back(Row(row) + " |" + pens);
    }
    return rows;
  }

 private:
  bool ReadWithin(int ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, ms) <= 0) return false;
    char buffer[8192];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    // A sequence cut by the read waits for its end.
    pending_.append(buffer, size_t(n));
    const size_t whole = WholeSequences(pending_);
    screen_.Feed(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    return true;
  }

  // How much of out ends with a complete escape sequence (or has none at its end).
  static size_t WholeSequences(const std::string& out) {
    const size_t esc = out.rfind('\x1b');
    if (esc == std::string::npos) return out.size();
    if (esc + 1 >= out.size()) return esc;
    const char kind = out[esc + 1];
    if (kind == '(') return esc + 2 < out.size() ? out.size() : esc;
    if (kind == 'P') return out.find("\x1b\\", esc) != std::string::npos ? out.size() : esc;
    if (kind == '\\') return out.size();  // the end of a device control string
    if (kind != '[') return out.size();
    for (size_t i = esc + 2; i < out.size(); ++i) {
      if (static_cast<unsigned char>(out[i]) >= 0x40) return out.size();
    }
    return esc;
  }

  int master_ = -1, slave_ = -1;
  std::string pending_;
  FakeTerminal screen_;
};

constexpr const char* kDown = "\x1b[B";
constexpr const char* kUp = "\x1b[A";
constexpr const char* kF2 = "\x1bOQ";
constexpr const char* kF10 = "\x1b[21~";
constexpr const char* kCtrlY = "\x19";

struct LocaleCase {
  const char* Name;
  std::string Codeset;
  FakeCharset Charset;
  std::string City;  // what "K", the Latin-1 letters and "X" typed into City store
};

void PrintTo(const LocaleCase& locale, std::ostream* out) {
  *out << locale.Name;
}

class EightBitLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(EightBitLocale, LettersNeverRunCommandsAndAreTypedAsCodePage437) {
  const LocaleCase& locale = GetParam();
  TempDir dir;
  BbsFiles files;
  files.AddUser("Alpha");
  files.AddUser("Beta");
  files.WriteTo(dir);

  TerminalSide terminal(locale.Charset);
  TerminalEnvironment env;
  env.Term = "xterm-256color";
  env.Codeset = locale.Codeset;
  TerminalOptions options;
  options.QueryTimeoutMs = 0;
  std::unique_ptr<TerminalConsole> console =
      TerminalConsole::Start(options, terminal.Slave(), terminal.Slave(), env);
  FixedClock clock{DateTime{1992, 2, 3, 9, 5, 0, 0}};
  Session session(*console, clock);
  session.bbs.WorkDir = dir.Path();
  session.help.SearchDirs = std::vector<std::string>{};
  RunOutcome outcome;
  std::atomic<bool> ended = false;
  std::thread editor([&] {
    outcome = RunEditor(session, dir.Path(), {});
    console->Finish(outcome.LeaveLines);
    ended = true;
  });
  // However the test ends, the editor is led out of any dialog and ended before the join.
  struct EndEditor {
    std::function<void()> End;
    ~EndEditor() { End(); }
  } ender{[&] {
    for (int round = 0; round < 100 && !ended; ++round) {
      terminal.Type(std::string(kF10) + "n");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!ended) terminal.Type("\x1b");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) std::abort();  // a joined thread would wait for ever
    editor.join();
  }};

  ASSERT_TRUE(terminal.WaitFor("User #    0/"));
  const std::vector<std::string> browse = terminal.Rows();
  const std::vector<uint8_t> users = dir.Read("USERS.BBS");

  // ä ø Ó Á: under the meta bit's reading Alt-D (delete), Alt-X (end), Alt-S (security) and
  // Alt-A; with ESC in front, Alt with a letter no browse command uses.
  for (const char* letter : {"\xe4", "\xf8", "\xd3", "\xc1"}) {
    terminal.Type(letter);
    terminal.Type(std::string("\x1b") + letter);
  }
  terminal.Type(kDown);
  ASSERT_TRUE(terminal.WaitFor("User #    1/")) << "the editor no longer answers keys";
  terminal.Type(kUp);
  ASSERT_TRUE(terminal.WaitFor("User #    0/"));
  EXPECT_FALSE(ended) << "the editor ended";
  const std::vector<std::string> now = terminal.Rows();
  for (size_t row = 0; row < browse.size(); ++row) {
    EXPECT_EQ(now[row], browse[row]) << "row " << row + 1 << " changed";
  }
  EXPECT_EQ(dir.Read("USERS.BBS"), users) << "USERS.BBS was written";

  // Name, Alias, City: City emptied, then the letters typed between K and X.
  terminal.Type(std::string(kF2) + kDown + kDown + kCtrlY + "K\xe4\xf8\xd3\xc1\xe9\xd6X");
  ASSERT_TRUE(terminal.WaitFor("ESC Exit"));
  terminal.Type("\x1b");
  ASSERT_TRUE(terminal.WaitFor(" Save changes ? "));
  terminal.Type("y");
  terminal.Type(kF10);
  editor.join();
  ender.End = [] {};
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(UserAt(dir, 0).City(), locale.City);
  EXPECT_EQ(UserAt(dir, 0).Name(), "Alpha");
}

INSTANTIATE_TEST_SUITE_P(
    Locales, EightBitLocale,
    ::testing::Values(
        // Latin-1 letters with a code page 437 place: ä 84h, é 82h, Ö 99h; ø, Ó, Á have none.
        LocaleCase{"Latin1", "ISO-8859-1", FakeCharset::Latin1, "K\x84\x82\x99X"},
        // The C locale has no letters beyond ASCII: none of them is typed.
        LocaleCase{"C", "ANSI_X3.4-1968", FakeCharset::Ascii, "KX"}),
    [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
}  // namespace vuvi::test
