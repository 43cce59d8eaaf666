#pragma once
// A pseudo-terminal of 80x25 for benchmarks that run the real terminal console: the program
// side is slave(); the terminal side takes whatever is drawn, like a terminal would.

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <thread>

#include "platform/terminal_console.h"

class PseudoTerminal {
 public:
  PseudoTerminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ioctl(master_, TIOCSWINSZ, &size);
    drain_ = std::thread([master = master_] {
      char buffer[4096];
      while (read(master, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    if (drain_.joinable()) drain_.join();
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  // Bytes as if typed on the terminal.
  void Type(std::string_view bytes) const {
    if (write(master_, bytes.data(), bytes.size()) < 0) {
    }
  }
  // A console on the program side that starts without waiting for terminal answers.
  std::unique_ptr<vuvi::TerminalConsole> StartConsole() const {
    vuvi::TerminalEnvironment env;
    env.Term = "xterm-256color";
    vuvi::TerminalOptions options;
    options.QueryTimeoutMs = 0;
    return vuvi::TerminalConsole::Start(options, slave_, slave_, env);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::thread drain_;
};
