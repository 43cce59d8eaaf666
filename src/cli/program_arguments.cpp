/*
 * Turns the arguments after the program's name into one ProgramArguments, deciding the action
 * before anything else runs. FirstWord skips leading --config-dir settings, in both the separate
 * and the "=" form, so a subcommand word after them is handed to the subcommand front end
 * untouched. Otherwise each argument is taken in turn: --help, --version and --make-demo end the
 * scan at once, valued options go through OptionValue, and any other word must be a record number.
 * Environment values set the mouse and new-user password defaults, which arguments then override,
 * and the password from either source is checked last.
 */
#include "cli/program_arguments.h"

#include <string_view>

#include "cli/cli_app.h"
#include "data/new_user_record.h"
#include "platform/terminal_console.h"

namespace vuvi::cli {
namespace {

// The first word after the leading --config-dir settings, which both front ends take.
const std::string* FirstWord(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--config-dir") {
      // The separate form also skips its value, so in {"--config-dir", "show", "list"} the first
      // word is "list", not "show".
      ++i;
    } else if (args[i].rfind("--config-dir=", 0) != 0) {
      return &args[i];
    }
  }
  // Null for an empty list or one holding only --config-dir settings; the caller then takes the
  // editor path.
  return nullptr;
}

bool IsRecordNumber(const std::string& word) {
  // Digits only: "007" passes, while "", "-1" and "12a" do not.
  return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

ProgramArguments UsageError(std::string problem) {
  ProgramArguments parsed;
  parsed.Action = ProgramAction::UsageError;
  parsed.Problem = "vuvivuda: " + std::move(problem);
  return parsed;
}

// The value of an option given as "--name VALUE" or "--name=VALUE"; none when arg is another
// option. missing is set when the value should follow but the arguments end.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, size_t& i,
                                       std::string_view name, bool& missing) {
  const std::string& arg = args[i];
  if (arg == name) {
    // The value should be the next argument but there is none: an empty string is returned, not
    // nullopt, so the caller's if is entered and can report the missing value.
    if (i + 1 >= args.size()) {
      missing = true;
      return std::string();
    }
    // i is advanced past the value so the caller's loop does not take it as a word of its own.
    return args[++i];
  }
  // The character after the name must be '=', so "--charsetx" is no match; "--charset=" gives an
  // empty value.
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=') {
    return arg.substr(name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace

ProgramArguments ParseProgramArguments(const std::vector<std::string>& args,
                                       const ProgramEnvironment& environment) {
  ProgramArguments parsed;
  // The subcommand front end parses the arguments itself, so nothing more is read here.
  if (const std::string* word = FirstWord(args); word && IsCliCommand(*word)) {
    parsed.Action = ProgramAction::Subcommand;
    return parsed;
  }

  EditorOptions& options = parsed.Editor;
  // Environment defaults are set before the loop so that --no-mouse or --new-user-password
  // anywhere in the arguments overrides them.
  options.Mouse = !MouseOffInEnvironment(environment.NoMouse);
  // Named in the error if the password is refused; switched below when the option supplies it.
  std::string passwordSource = "VUVIVUDA_NEWUSER_PASSWORD";
  // An empty variable counts as unset.
  if (environment.NewUserPassword && *environment.NewUserPassword != '\0') {
    options.NewUserPassword = environment.NewUserPassword;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool missing = false;
    // Help and version win only over what comes after: "vuvivuda 12 --help" gives the help, while
    // "vuvivuda foo --help" stops at the usage error for "foo".
    if (arg == "--help" || arg == "-h") {
      parsed.Action = ProgramAction::Help;
      return parsed;
    }
    if (arg == "--version") {
      parsed.Action = ProgramAction::Version;
      return parsed;
    }
    if (arg == "--mono") {
      options.Mono = true;
      continue;
    }
    if (arg == "--no-mouse") {
      options.Mouse = false;
      continue;
    }
    if (arg == "--new-user-password") {
      // Only the separate form is taken; "--new-user-password=x" falls through to the
      // unknown-option error.
      if (i + 1 >= args.size()) return UsageError("--new-user-password needs a password");
      options.NewUserPassword = args[++i];
      passwordSource = "--new-user-password";
      continue;
    }
    if (auto name = OptionValue(args, i, "--charset", missing)) {
      if (missing) return UsageError("--charset needs utf8, locale or cp437");
      options.CharacterSet = ParseCharset(*name);
      if (!options.CharacterSet) {
        return UsageError("unknown character set '" + *name + "' (utf8, locale or cp437)");
      }
      continue;
    }
    if (auto name = OptionValue(args, i, "--colors", missing)) {
      if (missing) return UsageError("--colors needs 16, 256 or truecolor");
      options.Colours = ParseColours(*name);
      if (!options.Colours) {
        return UsageError("unknown colour mode '" + *name + "' (16, 256 or truecolor)");
      }
      continue;
    }
    if (arg == "--make-demo") {
      if (i + 1 >= args.size()) return UsageError("--make-demo needs a directory");
      parsed.Action = ProgramAction::MakeDemo;
      // The directory is read without advancing i; returning here ignores every later argument.
      parsed.DemoDir = args[i + 1];
      return parsed;
    }
    if (auto dir = OptionValue(args, i, "--config-dir", missing)) {
      // Covers both a missing separate value and "--config-dir=".
      if (dir->empty()) return UsageError("--config-dir needs a directory");
      options.ConfigDir = *dir;
      continue;
    }
    // A lone "-" passes this test and is then refused as no record number.
    if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option '" + arg + "' (see vuvivuda --help)");
    }
    if (!IsRecordNumber(arg)) {
      return UsageError("'" + arg +
                        "' is no subcommand and no record number (see vuvivuda --help)");
    }
    options.Positional.push_back(arg);
  }

  // Checked after the loop so that whichever source won, environment or option, is validated once.
  if (options.NewUserPassword) {
    const std::string problem = NewUserPasswordProblem(*options.NewUserPassword);
    if (!problem.empty()) return UsageError(passwordSource + ": " + problem);
  }
  return parsed;
}

}  // namespace vuvi::cli
