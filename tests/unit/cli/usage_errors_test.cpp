// Usage errors of the program's arguments: a word that is no subcommand and no record number,
// an unknown option of the editor or of a subcommand, a missing argument. Each is exit 2 with
// the word named, before the terminal is taken or any file is created, in a terminal too.
#include <gtest/gtest.h>

#include "cli/program_arguments.h"
#include "unit/cli/cli_harness.h"
#include "unit/cli/program_process.h"

namespace vuvi::test {
namespace {

using cli::ProgramAction;

struct UsageCase {
  std::vector<std::string> args;
  std::string named;  // what the message must name
};

// Wrong before any subcommand is known: the editor's own arguments.
const UsageCase kEditorCases[] = {
    {{"lst"}, "'lst' is no subcommand"},
    {{"--bogus"}, "unknown option '--bogus'"},
    {{"-x"}, "unknown option '-x'"},
    {{"3", "lst"}, "'lst' is no subcommand"},
    {{"--config-dir", "/tmp", "lst"}, "'lst'"},
    {{"--mono", "-3"}, "unknown option '-3'"},
    {{"--colors"}, "--colors needs"},
    {{"--colors=many"}, "unknown colour mode 'many'"},
    {{"--charset", "ebcdic"}, "unknown character set 'ebcdic'"},
    {{"--config-dir="}, "--config-dir needs a directory"},
    {{"--new-user-password"}, "--new-user-password needs"},
    {{"--new-user-password", "SixteenCharacter"}, "--new-user-password: "},
};

// Wrong inside a subcommand: its parser names the subcommand and the word.
const UsageCase kSubcommandCases[] = {
    {{"list", "--bogus"}, "list: The following argument was not expected: --bogus"},
    {{"list", "--format", "xml"}, "xml"},
    {{"show"}, "show: USER is required"},
    {{"rename", "2"}, "rename: NEW-NAME is required"},
    {{"export", "extra"}, "extra"},
    {{"purge", "--inactive-days"}, "--inactive-days"},
    {{"--config-dir", "/tmp", "check", "--verify", "5"}, "--verify"},
};

TEST(UsageErrorsTest, TheEditorsArgumentsDecideBeforeAnythingStarts) {
  for (const UsageCase& c : kEditorCases) {
    const cli::ProgramArguments parsed = cli::ParseProgramArguments(c.args, {});
    EXPECT_EQ(parsed.Action, ProgramAction::UsageError) << c.args.back();
    EXPECT_EQ(parsed.Problem.rfind("vuvivuda: ", 0), 0u) << parsed.Problem;
    EXPECT_NE(parsed.Problem.find(c.named), std::string::npos) << parsed.Problem;
  }
  // The environment's new-user password is checked as the option's is, and named.
  cli::ProgramEnvironment environment;
  environment.NewUserPassword = "SixteenCharacter";  // one too long
  const cli::ProgramArguments fromEnvironment = cli::ParseProgramArguments({}, environment);
  EXPECT_EQ(fromEnvironment.Action, ProgramAction::UsageError);
  EXPECT_EQ(fromEnvironment.Problem.rfind("vuvivuda: VUVIVUDA_NEWUSER_PASSWORD: ", 0), 0u)
      << fromEnvironment.Problem;
}

TEST(UsageErrorsTest, SubcommandsRecordNumbersAndOptionsAreToldApart) {
  struct Case {
    std::vector<std::string> args;
    ProgramAction action;
  } cases[] = {
      {{"list"}, ProgramAction::Subcommand},
      {{"--config-dir", "/tmp", "show", "1"}, ProgramAction::Subcommand},
      {{"--config-dir=/tmp", "history"}, ProgramAction::Subcommand},
      {{"list", "--bogus"}, ProgramAction::Subcommand},  // its own parser refuses it
      {{}, ProgramAction::Editor},
      {{"12"}, ProgramAction::Editor},
      {{"--mono", "--colors=256", "--charset", "cp437", "--no-mouse", "0"}, ProgramAction::Editor},
      {{"--mono", "list"}, ProgramAction::UsageError},  // a subcommand comes first
      {{"--help", "--bogus"}, ProgramAction::Help},
      {{"--version"}, ProgramAction::Version},
      {{"--make-demo", "/tmp/demo"}, ProgramAction::MakeDemo},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + ' ';
    EXPECT_EQ(cli::ParseProgramArguments(c.args, {}).Action, c.action) << joined;
  }
  const cli::ProgramArguments editor = cli::ParseProgramArguments(
      {"--config-dir", "/etc/bbs", "--colors", "16", "--no-mouse", "7"}, {});
  EXPECT_EQ(editor.Editor.ConfigDir, "/etc/bbs");
  EXPECT_EQ(editor.Editor.Colours, ColourMode::Ansi16);
  EXPECT_FALSE(editor.Editor.Mouse);
  EXPECT_EQ(editor.Editor.Positional, std::vector<std::string>{"7"});
}

TEST(UsageErrorsTest, ASubcommandsUsageErrorIsExit2NamingTheWordAndCreatesNothing) {
  for (const UsageCase& c : kSubcommandCases) {
    TempDir empty;
    const CliResult result = RunCliIn(empty, c.args);
    EXPECT_EQ(result.Code, 2) << c.named;
    EXPECT_NE(result.Err.find(c.named), std::string::npos) << result.Err;
    EXPECT_EQ(result.Out, "");
    EXPECT_TRUE(empty.Names().empty()) << c.named;
  }
}

// The real program, its stdin and stdout a pipe or a terminal: nothing starts, nothing is made.
TEST(UsageErrorsTest, TheProgramEndsWith2AndCreatesNoFileAlsoInATerminal) {
  std::vector<UsageCase> cases(std::begin(kEditorCases), std::end(kEditorCases));
  cases.insert(cases.end(), std::begin(kSubcommandCases), std::end(kSubcommandCases));
  for (const ProgramStdout where : {ProgramStdout::DevNull, ProgramStdout::Terminal}) {
    for (const UsageCase& c : cases) {
      TempDir empty;
      const ProgramRun run = RunProgram(c.args, empty.Path(), where);
      ASSERT_TRUE(run.Ended) << c.named;
      EXPECT_EQ(run.Code, 2) << c.named;
      EXPECT_NE(run.Err.find(c.named), std::string::npos) << run.Err;
      EXPECT_TRUE(empty.Names().empty()) << c.named;
    }
  }
}

}  // namespace
}  // namespace vuvi::test
