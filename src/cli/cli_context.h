#pragma once
// What every subcommand of the command line works with: the directories, the output streams,
// the width of the terminal, and the way a failure becomes a message and an exit code.

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "platform/clock.h"

namespace vuvi::cli {

// Exit codes of the subcommands.
constexpr int kExitOk = 0;
constexpr int kExitFindings = 1;    // check found something; import refused; no such user
constexpr int kExitCannotRead = 2;  // wrong usage, or a file that cannot be read
constexpr int kExitReverted = 6;    // --verify: a written field holds another value by then
constexpr int kExitInternal = 255;

struct CliContext {
  std::string Wren;     // the value of WREN; empty = the current directory
  std::string WorkDir;  // where CONFIG.BBS and WCONFIG.BBS are; empty = the current directory
  std::ostream& Out;
  std::ostream& Err;
  // Columns of the terminal stdout is; nothing when it is not a terminal.
  std::optional<int> TerminalWidth;
  int LockWaitMs = 2000;
  // How long check gives the BBS to append an extra record a new user already links to.
  int AppendWaitMs = 500;
  // The clock of new users' call dates and of purge's "days ago"; null = the system's.
  Clock* Time = nullptr;
  // What the change journal names as the writer: the subcommand, unless it names itself.
  std::string Actor = std::string();
  // --no-journal: records are written without the change journal.
  bool NoJournal = false;
};

// A failure that ends the subcommand: written to stderr as "vuvivuda: <what>: <why>".
class CliError : public std::runtime_error {
 public:
  CliError(const std::string& what, const std::string& why, int code)
      : std::runtime_error(what + ": " + why), Code(code) {}
  int Code;
};

}  // namespace vuvi::cli
