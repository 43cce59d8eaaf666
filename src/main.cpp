// vuvivuda: the user file editor of the Wrenlink BBS.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "cli/cli_app.h"
#include "commands/new_user.h"
#include "data/demo_directory.h"
#include "editor/session.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/terminal_console.h"
#include "platform/version.h"

namespace {

// Exit code when the editor cannot run at all (no usable terminal, an internal fault); kept
// apart from the codes of the editor's own outcomes.
constexpr int kCannotRun = 255;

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
    "  2  wrong usage (an option without its value, an unknown --charset or --colors, a\n"
    "     new-user password that cannot be used) or a file not found\n"
    "  N  any other number below 255: the run-time error number of a failed file operation\n"
    "  255  the editor cannot run: no usable terminal, or an internal fault (message on stderr\n"
    "       or in the shell)\n";

// The first word after the leading --config-dir settings, which both front ends take.
const char* FirstWord(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--config-dir") {
      ++i;
    } else if (arg.rfind("--config-dir=", 0) != 0) {
      return argv[i];
    }
  }
  return nullptr;
}

bool IsRecordNumber(const std::string& word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  // A subcommand (list, show, check, export, import, add, ...) runs without the screen.
  if (const char* word = FirstWord(argc, argv); word && vuvi::cli::IsCliCommand(word)) {
    return vuvi::cli::RunCliMain(argc, argv);
  }

  bool mono = false;
  bool mouse = !vuvi::MouseOffInEnvironment(std::getenv("VUVIVUDA_NO_MOUSE"));
  std::optional<vuvi::Charset> charset;
  std::optional<vuvi::ColourMode> colours;
  std::optional<std::string> newUserPassword;  // unset: the session's default
  const char* passwordSource = "VUVIVUDA_NEWUSER_PASSWORD";
  if (const char* fromEnvironment = std::getenv(passwordSource)) {
    if (*fromEnvironment != '\0') newUserPassword = fromEnvironment;
  }
  std::vector<std::string> positional;
  std::string configDir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts(vuvi::kVersionLine);
      return 0;
    }
    if (arg == "--mono") {
      mono = true;
      continue;
    }
    if (arg == "--no-mouse") {
      mouse = false;
      continue;
    }
    if (arg == "--new-user-password") {
      if (i + 1 >= argc) {
        std::fputs("vuvivuda: --new-user-password needs a password\n", stderr);
        return 2;
      }
      newUserPassword = argv[++i];
      passwordSource = "--new-user-password";
      continue;
    }
    if (arg == "--charset" || arg.rfind("--charset=", 0) == 0) {
      const bool joined = arg != "--charset";
      if (!joined && i + 1 >= argc) {
        std::fputs("vuvivuda: --charset needs utf8, locale or cp437\n", stderr);
        return 2;
      }
      const std::string name = joined ? arg.substr(std::strlen("--charset=")) : argv[++i];
      charset = vuvi::ParseCharset(name);
      if (!charset) {
        std::fprintf(stderr, "vuvivuda: unknown character set '%s' (utf8, locale or cp437)\n",
                     name.c_str());
        return 2;
      }
      continue;
    }
    if (arg == "--colors" || arg.rfind("--colors=", 0) == 0) {
      const bool joined = arg != "--colors";
      if (!joined && i + 1 >= argc) {
        std::fputs("vuvivuda: --colors needs 16, 256 or truecolor\n", stderr);
        return 2;
      }
      const std::string name = joined ? arg.substr(std::strlen("--colors=")) : argv[++i];
      colours = vuvi::ParseColours(name);
      if (!colours) {
        std::fprintf(stderr, "vuvivuda: unknown colour mode '%s' (16, 256 or truecolor)\n",
                     name.c_str());
        return 2;
      }
      continue;
    }
    if (arg == "--make-demo") {
      if (i + 1 >= argc) {
        std::fputs("vuvivuda: --make-demo needs a directory\n", stderr);
        return 2;
      }
      std::string message;
      const int result = vuvi::MakeDemoDirectory(argv[i + 1], message);
      std::fprintf(result == 0 ? stdout : stderr, "%s\n", message.c_str());
      return result;
    }
    if (arg == "--config-dir" || arg.rfind("--config-dir=", 0) == 0) {
      const bool joined = arg != "--config-dir";
      if (!joined && i + 1 >= argc) {
        std::fputs("vuvivuda: --config-dir needs a directory\n", stderr);
        return 2;
      }
      configDir = joined ? arg.substr(std::strlen("--config-dir=")) : argv[++i];
      if (configDir.empty()) {
        std::fputs("vuvivuda: --config-dir needs a directory\n", stderr);
        return 2;
      }
      continue;
    }
    // Anything else is a usage error before the terminal is taken or a file is created.
    if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "vuvivuda: unknown option '%s' (see vuvivuda --help)\n", arg.c_str());
      return 2;
    }
    if (!IsRecordNumber(arg)) {
      std::fprintf(stderr,
                   "vuvivuda: '%s' is no subcommand and no record number (see vuvivuda --help)\n",
                   arg.c_str());
      return 2;
    }
    positional.push_back(arg);
  }

  // Checked before the terminal is taken, so the message stays readable in the shell.
  if (newUserPassword) {
    const std::string problem = vuvi::NewUserPasswordProblem(*newUserPassword);
    if (!problem.empty()) {
      std::fprintf(stderr, "vuvivuda: %s: %s\n", passwordSource, problem.c_str());
      return 2;
    }
  }

  const char* wren = std::getenv("WREN");
  vuvi::SystemClock clock;
  std::unique_ptr<vuvi::TerminalConsole> console;
  try {
    vuvi::TerminalOptions options;
    options.Mono = mono;
    options.Mouse = mouse;
    options.CharacterSet = charset;
    options.Colours = colours;
    console = vuvi::TerminalConsole::Start(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vuvivuda: %s\n", error.what());
    return kCannotRun;
  }

  vuvi::Session session(*console, clock);
  if (!configDir.empty()) session.bbs.ConfigDir = vuvi::NormalizeDir(configDir);
  if (newUserPassword) session.settings.NewUserPassword = *newUserPassword;
  vuvi::RunOutcome outcome;
  try {
    outcome = vuvi::RunEditor(session, wren ? wren : "", positional);
  } catch (const std::exception& error) {
    console->Finish({std::string("vuvivuda: ") + error.what()});
    return kCannotRun;
  }
  console->Finish(outcome.LeaveLines);
  return outcome.ExitCode;
}
