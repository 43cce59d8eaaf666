// Output that cannot be written, stdout full or closed, is an exit 2 with a message on stderr,
// not a success: whether it fails at once or in the middle of the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <streambuf>

#include "support/bbs_fixture.h"
#include "unit/cli/cli_harness.h"
#include "unit/cli/program_process.h"

namespace vuvi::test {
namespace {

const char* const kWriteFailed = "vuvivuda: stdout: write failed";

// An output that takes room characters, then fails as a full disk does.
class FullAfter : public std::streambuf {
 public:
  explicit FullAfter(std::streamsize room) : room_(room) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (room_ == 0) return traits_type::eof();
    --room_;
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    const std::streamsize taken = std::min(n, room_);
    room_ -= taken;
    return taken;
  }

 private:
  std::streamsize room_;
};

// Users 0 to 2, and a journal entry so that history has something to show.
void WriteBbs(const TempDir& dir) {
  BbsFiles files;
  for (const char* name : {"Anna", "Bert", "Cecilia"}) files.AddUser(name);
  files.WriteTo(dir);
  ASSERT_EQ(RunCliIn(dir, {"rename", "1", "Bertil"}).Code, 0);
}

// Each command that prints to stdout, on an output that is full at once or after a few lines.
const std::vector<std::string> kPrinting[] = {
    {"list"},
    {"list", "--format", "json"},
    {"list", "--format", "csv"},
    {"show", "1"},
    {"show", "1", "--format", "json"},
    {"export"},
    {"export", "--format", "csv"},
    {"history"},
    {"history", "--format", "json"},
    {"list", "--help"},
};

TEST(OutputErrorsTest, ACommandsOutputThatCannotBeWrittenIsExit2WithAMessage) {
  TempDir dir;
  WriteBbs(dir);
  const auto before = Snapshot(dir);
  for (const std::streamsize room : {0, 40}) {
    for (const std::vector<std::string>& args : kPrinting) {
      const std::string what = args[0] + (args.size() > 1 ? " " + args[1] : "");
      // The whole output is longer than the room, so the cut is real.
      ASSERT_GT(RunCliIn(dir, args).Out.size(), static_cast<size_t>(room)) << what;
      FullAfter full(room);
      std::ostream out(&full);
      std::ostringstream err;
      cli::CliContext context{dir.Path(), dir.Path(), out, err, std::nullopt, 100};
      EXPECT_EQ(cli::RunCli(args, context), 2) << what << " room " << room;
      EXPECT_NE(err.str().find(kWriteFailed), std::string::npos) << what << ": " << err.str();
    }
  }
  EXPECT_EQ(Snapshot(dir), before);
}

// The real program with stdout on a full disk, or on a pipe whose reader has gone while SIGPIPE
// is ignored (EPIPE): the exit code and the message, for subcommands and the editor's texts.
TEST(OutputErrorsTest, TheProgramEndsWith2OnAFullOrClosedStdout) {
  TempDir dir;
  WriteBbs(dir);
  const std::vector<std::string> cases[] = {{"list"},     {"show", "1"},      {"export"},
                                            {"history"},  {"list", "--help"}, {"--help"},
                                            {"--version"}};
  for (const ProgramStdout where : {ProgramStdout::DevFull, ProgramStdout::ClosedPipe}) {
    for (const std::vector<std::string>& args : cases) {
      const ProgramRun run = RunProgram(args, dir.Path(), where);
      const std::string what = args[0] + (where == ProgramStdout::DevFull ? " full" : " closed");
      ASSERT_TRUE(run.Ended) << what;
      EXPECT_EQ(run.Code, 2) << what << ": " << run.Err;
      EXPECT_NE(run.Err.find(kWriteFailed), std::string::npos) << what << ": " << run.Err;
    }
  }
  // The same commands on a working stdout end with 0: the failure above is the output's.
  for (const std::vector<std::string>& args : cases) {
    EXPECT_EQ(RunProgram(args, dir.Path(), ProgramStdout::DevNull).Code, 0) << args[0];
  }
}

}  // namespace
}  // namespace vuvi::test
