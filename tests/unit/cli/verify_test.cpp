// --verify of the writing subcommands, and the programs holding the user files in check: a
// stand-in BBS keeps USERS.BBS open and writes its older copy of a record after ours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/bbs_fixture.h"
#include "support/stand_in_process.h"
#include "unit/cli/cli_harness.h"

namespace vuvi::test {
namespace {

constexpr long kCityOffset = 36;
constexpr size_t kCitySize = 26;

// As soon as user 0's City changed, writes the copy read before the import back over it (well
// within the two seconds the import waits, even on a busy machine).
void WriteStaleCopy(int fd, const std::string& stale) {
  WaitForChange(fd, kCityOffset, stale.substr(kCityOffset, kCitySize));
  if (pwrite(fd, stale.data(), stale.size(), 0) != static_cast<ssize_t>(stale.size())) _exit(2);
}

class VerifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.AddUser("Anna Virtanen", true, "Helsinki");
    files.AddUser("Bo Berg", true, "Oulu");
    files.WriteTo(dir);
    const CliResult exported = RunCliIn(dir, {"export"});
    ASSERT_EQ(exported.Code, 0) << exported.Err;
    auto doc = nlohmann::json::parse(exported.Out);
    doc["Users"][0]["User"]["City"] = "Tampere";
    json = work.File("users.json");
    std::ofstream(json) << doc.dump();
  }

  TempDir dir, work;
  BbsFiles files;
  std::string json;
};

TEST_F(VerifyTest, AFieldWrittenOverAfterTheImportIsReportedWithItsHolderAndExitCode) {
  const UserRecord user = UserAt(dir, 0);
  const std::string stale(user.Bytes.begin(), user.Bytes.end());
  StandInProcess bbs("dosbox", dir.File("USERS.BBS"),
                     [&stale](int fd) { WriteStaleCopy(fd, stale); });
  const CliResult result = RunCliIn(dir, {"import", json, "--apply", "--verify", "2"});
  EXPECT_EQ(result.Code, 6) << result.Err;
  EXPECT_NE(result.Err.find("record 0: City was written as \"Tampere\" and holds \"Helsinki\" "
                            "now (open in dosbox (pid " +
                            std::to_string(bbs.Pid()) + "))"),
            std::string::npos)
      << result.Err;
  EXPECT_EQ(UserAt(dir, 0).City(), "Helsinki");
}

TEST_F(VerifyTest, AWriteThatStaysIsNotReportedAndVerifyNeedsTheWrite) {
  const CliResult result = RunCliIn(dir, {"import", json, "--apply", "--verify", "0"});
  EXPECT_EQ(result.Code, 0) << result.Err;
  EXPECT_EQ(result.Err, "");
  EXPECT_EQ(UserAt(dir, 0).City(), "Tampere");

  EXPECT_EQ(RunCliIn(dir, {"import", json, "--verify", "1"}).Code, 2);
  EXPECT_EQ(RunCliIn(dir, {"check", "--verify", "1"}).Code, 2);
}

TEST_F(VerifyTest, CheckListsTheProgramsHoldingTheUserFiles) {
  const CliResult alone = RunCliIn(dir, {"check"});
  EXPECT_EQ(alone.Out.find("open in"), std::string::npos) << alone.Out;

  StandInProcess dosbox("dosbox", dir.File("WUSERS.BBS"));
  const CliResult held = RunCliIn(dir, {"check"});
  EXPECT_NE(held.Out.find("WUSERS.BBS: open in dosbox (pid " + std::to_string(dosbox.Pid()) +
                          "); DOSBox passes no record locks"),
            std::string::npos)
      << held.Out;
  EXPECT_EQ(held.Code, alone.Code);
}

}  // namespace
}  // namespace vuvi::test
