// vuvivuda: the user file editor of the Wrenlink BBS.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "cli/cli_app.h"
#include "cli/program_arguments.h"
#include "data/demo_directory.h"
#include "editor/session.h"
#include "platform/clock.h"
#include "platform/terminal_console.h"
#include "platform/version.h"

namespace {

// Exit code when the editor cannot run at all (no usable terminal, an internal fault); kept
// apart from the codes of the editor's own outcomes.
constexpr int kCannotRun = 255;

// Written unchanged by --help; ParseProgramArguments decides how these options are read.
const char* const kUsage =
    "Usage: vuvivuda [--mono] [--colors 16|256|truecolor] [--charset utf8|locale|cp437]\n"
    "                [--new-user-password TEXT] [--config-dir DIR] [--no-mouse]\n"
    "                [RECORD]\n"
    "       vuvivuda --make-demo DIR\n"
    "       vuvivuda --help | --version\n"
    "       vuvivuda list|show|check|export|import|add|rename|passwd|delete|undelete|set|purge|"
    "history|undo|backup ...\n"
    "                (each with --help)\n"
    "\n"
    "The user file editor of the Wrenlink BBS: browse, search and change the users of\n"
    "USERS.BBS and WUSERS.BBS in place, on an 80x25 screen.\n"
    "\n"
    "  RECORD           0-based user number to start on (default 0; a number that is not a\n"
    "                   record starts on 0)\n"
    "  --mono           monochrome screen (also when NO_COLOR is set)\n"
    "  --colors N       how colours are sent: 16 (the terminal's own 16-colour palette),\n"
    "                   256 (the nearest fixed entries of the 256-colour palette), truecolor\n"
    "                   (the exact VGA colours). Default: truecolor when COLORTERM says so,\n"
    "                   256 when terminfo or a TERM ending in -256color does, else 16\n"
    "  --new-user-password TEXT\n"
    "                   the password a user added with F6 starts with (default Tinkerly;\n"
    "                   1 to 15 printable ASCII characters, stored as given)\n"
    "  --config-dir DIR the directory of CONFIG.BBS and WCONFIG.BBS (default: the current\n"
    "                   directory); the subcommands take it too\n"
    "  --charset SET    the terminal's character set: utf8; locale (the default: UTF-8 when\n"
    "                   the locale's set is, else its own characters with line-drawing\n"
    "                   frames); cp437 (the code page's own bytes, for BBS terminals with a\n"
    "                   CP437 font; the default when TERM is syncterm). Keys follow it.\n"
    "  --no-mouse       leave the mouse to the terminal (its own text selection); with the\n"
    "                   mouse on, Shift+drag still selects text in most terminals\n"
    "  --make-demo DIR  write a demo BBS directory with sample users into DIR (refused when\n"
    "                   DIR already holds a USERS.BBS)\n"
    "  --help           this text\n"
    "  --version        the program's version\n"
    "\n"
    "Environment:\n"
    "  WREN             the BBS system directory (default: the current directory)\n"
    "  COLORTERM        truecolor or 24bit gives the exact VGA colours\n"
    "  ESCDELAY         milliseconds of silence after Esc before it counts as the Esc key\n"
    "                   rather than the start of a key's sequence (default 50; raise it\n"
    "                   over a slow connection)\n"
    "  NO_COLOR         monochrome screen\n"
    "  VUVIVUDA_NO_MOUSE  set (and not 0): as --no-mouse\n"
    "  VUVIVUDA_NEWUSER_PASSWORD  the new users' password, as --new-user-password (the\n"
    "                   option wins; an empty value counts as not set)\n"
    "  LC_ALL, LC_CTYPE, LANG  the locale, whose character set --charset locale uses\n"
    "  TERM             syncterm makes cp437 the default character set; its terminfo\n"
    "                   entry tells whether the terminal has 256 colours\n"
    "\n"
    "Files, in the system directory:\n"
    "  USERS.BBS, WUSERS.BBS, LASTREAD.BBS  the user files (created empty when missing)\n"
    "  SYSINFO.BBS, MSGINFO.BBS             system and message totals\n"
    "  NAMEIDX.BBS                          name index, updated after saved edits\n"
    "Files, in the current directory:\n"
    "  CONFIG.BBS, WCONFIG.BBS              new-user defaults, default colours, access password\n"
    "  SOWRK.$$$                            the search's temporary work file\n"
    "\n"
    "Exit codes:\n"
    "  0  normal end (also after a refused access password, a user file that cannot be\n"
    "     created or read, or a full disk while adding an extra record)\n"
    "  1  user files not found (empty USERS.BBS and no user added)\n"
    "  2  wrong usage (an unknown word or option, an option without its value, an unknown\n"
    "     --charset or --colors, a new-user password that cannot be used), a file not found,\n"
    "     or --help or --version output that cannot be written (stdout full or closed)\n"
    "  N  any other number below 255: the run-time error number of a failed file operation\n"
    "  255  the editor cannot run: no usable terminal, or an internal fault (message on stderr\n"
    "       or in the shell)\n";

// What was printed must have reached stdout: a full disk or a closed stdout is an error, not a
// success.
int StdoutChecked(int code) {
  // Both checks are needed: an earlier failed write sets the error flag even if this flush
  // succeeds.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
  std::fputs("vuvivuda: stdout: write failed (disk full or output closed)\n", stderr);
  // The same code as a usage error, as the usage text lists.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments without the program's own name.
  const std::vector<std::string> args(argv + 1, argv + argc);
  vuvi::cli::ProgramEnvironment environment;
  // Null when unset; the parser decides what a value means.
  environment.NoMouse = std::getenv("VUVIVUDA_NO_MOUSE");
  environment.NewUserPassword = std::getenv("VUVIVUDA_NEWUSER_PASSWORD");
  const vuvi::cli::ProgramArguments parsed = vuvi::cli::ParseProgramArguments(args, environment);
  switch (parsed.Action) {
    case vuvi::cli::ProgramAction::Subcommand:
      // A subcommand (list, show, check, export, import, add, ...) runs without the screen.
      return vuvi::cli::RunCliMain(argc, argv);
    case vuvi::cli::ProgramAction::Help:
      std::fputs(kUsage, stdout);
      // 0, unless the text did not reach stdout.
      return StdoutChecked(0);
    case vuvi::cli::ProgramAction::Version:
      std::puts(vuvi::kVersionLine);
      return StdoutChecked(0);
    case vuvi::cli::ProgramAction::MakeDemo: {
      std::string message;
      const int result = vuvi::MakeDemoDirectory(parsed.DemoDir, message);
      // The message goes to stdout on success and to stderr otherwise; StdoutChecked still flushes
      // stdout, so a failed write turns a success into 2.
      std::fprintf(result == 0 ? stdout : stderr, "%s\n", message.c_str());
      return StdoutChecked(result);
    }
    case vuvi::cli::ProgramAction::UsageError:
      // Before the terminal is taken or a file is created, so it stays readable in the shell.
      std::fprintf(stderr, "%s\n", parsed.Problem.c_str());
      // Returned directly: nothing was written to stdout, so there is nothing to check.
      return 2;
    case vuvi::cli::ProgramAction::Editor:
      break;
  }
  const vuvi::cli::EditorOptions& options = parsed.Editor;
  const std::string& configDir = options.ConfigDir;
  const std::optional<std::string>& newUserPassword = options.NewUserPassword;

  // May be null; it is passed on as an empty string.
  const char* wren = std::getenv("WREN");
  vuvi::SystemClock clock;
  std::unique_ptr<vuvi::TerminalConsole> console;
  try {
    vuvi::TerminalOptions terminal;
    terminal.Mono = options.Mono;
    terminal.Mouse = options.Mouse;
    terminal.CharacterSet = options.CharacterSet;
    terminal.Colours = options.Colours;
    // Throws when the terminal cannot be set up; the message then goes straight to stderr, since
    // the terminal was never taken.
    console = vuvi::TerminalConsole::Start(terminal);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vuvivuda: %s\n", error.what());
    return kCannotRun;
  }

  vuvi::Session session(*console, clock);
  // An empty option keeps the Session's own directory.
  if (!configDir.empty()) session.bbs.ConfigDir = vuvi::NormalizeDir(configDir);
  // Set only when the option or its variable gave a password.
  if (newUserPassword) session.settings.NewUserPassword = *newUserPassword;
  vuvi::RunOutcome outcome;
  try {
    outcome = vuvi::RunEditor(session, wren ? wren : "", options.Positional);
  } catch (const std::exception& error) {
    // Finish gets the message as its leave line, so it is shown once the terminal is given back;
    // the exit code is then 255.
    console->Finish({std::string("vuvivuda: ") + error.what()});
    return kCannotRun;
  }
  // On a normal end the outcome's lines are shown after the terminal is restored, and its code
  // becomes the process exit code.
  console->Finish(outcome.LeaveLines);
  return outcome.ExitCode;
}
