// Faults the write-path table found, each kept as a test of its own with its small fixture.

#include <gtest/gtest.h>

#include "fault/fault_injection.h"
#include "platform/errors.h"
#include "platform/io.h"
#include "platform/key_codes.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

using faults::Call;
using faults::Fault;
using faults::Plan;

std::optional<RunOutcome> RunWithFault(EditorHarness& h, const Plan& plan) {
  const faults::Armed armed({"USERS.BBS", "WUSERS.BBS", "LASTREAD.BBS"}, plan);
  auto outcome = h.Run();
  EXPECT_TRUE(faults::Fired());
  return outcome;
}

// Opening USERS.BBS failed for a reason other than its absence, and start-up "created" it
// anew: truncated, every user gone. It is created only when it does not exist.
TEST(FaultRegressions, AnExistingUserFileThatFailsToOpenIsNeverTruncated) {
  const struct {
    Fault fault;
    const char* reason;
  } cases[] = {{Fault::Eio, "Input/output error"}, {Fault::Eacces, "Permission denied"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    TempDir dir;
    BbsFiles files;
    files.AddUser("Alpha");
    files.WriteTo(dir);
    const auto before = dir.Read("USERS.BBS");
    EditorHarness h(dir);
    const auto outcome = RunWithFault(h, Plan{Call::Open, 1, c.fault});
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->ExitCode, 0);
    ASSERT_GE(outcome->LeaveLines.size(), 2u);
    EXPECT_EQ(outcome->LeaveLines[outcome->LeaveLines.size() - 2],
              "Error! Can't create new USERS.BBS.");
    EXPECT_EQ(outcome->LeaveLines.back(), dir.File("USERS.BBS") + ": " + c.reason);
    EXPECT_EQ(dir.Read("USERS.BBS"), before);
  }
}

// An open interrupted by a signal was taken as a failure.
TEST(FaultRegressions, AnInterruptedOpenIsRetried) {
  TempDir dir;
  BbsFiles files;
  files.AddUser("Alpha");
  files.WriteTo(dir);
  EditorHarness h(dir);
  h.console.Key(key::F10);
  const auto outcome = RunWithFault(h, Plan{Call::Open, 1, Fault::Eintr});
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->ExitCode, 0);
  EXPECT_EQ(h.Text(1, 1, 10), "Wrenlink U");
}

// A disk that fills up in the middle of a record left half a new record in the file.
TEST(FaultRegressions, ARecordWriteCutShortByAFullDiskLeavesTheOldRecord) {
  TempDir dir;
  const std::vector<uint8_t> old(20, 0xAA), fresh(10, 0x55);
  dir.Write("USERS.BBS", old);
  RecordFile file;
  for (uint32_t n : {1u, 2u}) {  // in place, and appended
    SCOPED_TRACE(n);
    {
      const faults::Armed armed({"USERS.BBS"}, Plan{Call::Write, 1, Fault::ShortThenEnospc});
      ASSERT_TRUE(file.Open(dir.File("USERS.BBS"), 10));
      try {
        file.Write(n, fresh);
        ADD_FAILURE() << "a write that found the disk full must throw";
      } catch (const RunTimeError& error) {
        EXPECT_EQ(error.Code, kErrDiskWrite);
      }
    }
    EXPECT_EQ(dir.Read("USERS.BBS"), old);
  }
}

TEST(FaultRegressions, ALineCutShortByAFullDiskIsCutAwayAgain) {
  TempDir dir;
  dir.Write("VIP.CTL", Bytes("First\r\n"));
  TextFileAppender list;
  int error = 0;
  {
    const faults::Armed armed({"VIP.CTL"}, Plan{Call::Write, 1, Fault::ShortThenEnospc});
    ASSERT_TRUE(list.OpenExisting(dir.File("VIP.CTL")));
    EXPECT_FALSE(list.AppendLine("Second Name", &error));
  }
  EXPECT_EQ(error, kErrDiskWrite);
  EXPECT_EQ(dir.Read("VIP.CTL"), Bytes("First\r\n"));
}

// The whole-buffer transfers retry an interrupted call and complete a short one.
TEST(FaultRegressions, InterruptedAndShortTransfersAreCompleted) {
  for (Fault fault : {Fault::Eintr, Fault::Short}) {
    SCOPED_TRACE(faults::FaultName(fault));
    TempDir dir;
    dir.Write("LASTREAD.BBS", std::vector<uint8_t>(8, 1));
    RecordFile file;
    ASSERT_TRUE(file.Open(dir.File("LASTREAD.BBS"), 8));
    std::vector<uint8_t> bytes(8, 0);
    {
      const faults::Armed armed({"LASTREAD.BBS"}, Plan{Call::Read, 1, fault});
      ASSERT_TRUE(file.Open(dir.File("LASTREAD.BBS"), 8));
      EXPECT_TRUE(file.Read(0, bytes));
      EXPECT_TRUE(faults::Fired());
    }
    EXPECT_EQ(bytes, std::vector<uint8_t>(8, 1));
    {
      const faults::Armed armed({"LASTREAD.BBS"}, Plan{Call::Write, 1, fault});
      ASSERT_TRUE(file.Open(dir.File("LASTREAD.BBS"), 8));
      EXPECT_TRUE(file.TryWrite(1, std::vector<uint8_t>(8, 2)));
      EXPECT_TRUE(faults::Fired());
    }
    std::vector<uint8_t> expected(8, 1);
    expected.resize(16, 2);
    EXPECT_EQ(dir.Read("LASTREAD.BBS"), expected);
  }
}

}  // namespace
}  // namespace vuvi::test

namespace vuvi::test {
namespace {

// SYSINFO.BBS that failed to read was taken as all zeros, and the calls command then wrote
// those zeros over the BBS's totals. Now the failure ends the run before anything is written.
TEST(FaultRegressions, AnUnreadableSysinfoIsNeverWrittenBackAsZeros) {
  TempDir dir;
  BbsFiles files;
  files.AddUser("Alpha");
  files.WriteTo(dir);
  SystemInfo info;
  std::fill(info.Bytes.begin(), info.Bytes.end(), 0x3C);
  info.SetTotalCalls(41);
  dir.Write("SYSINFO.BBS", {info.Bytes.begin(), info.Bytes.end()});
  const auto before = dir.Read("SYSINFO.BBS");
  EditorHarness h(dir);
  h.console.Key(key::ShiftF4).Key('9').Key(key::Esc).Key('Y').Key(key::F10);
  std::optional<RunOutcome> outcome;
  {
    const faults::Armed armed({"SYSINFO.BBS"}, Plan{Call::Read, 1, Fault::Eio});
    outcome = h.Run();
  }
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->ExitCode, kErrDiskRead);
  EXPECT_EQ(dir.Read("SYSINFO.BBS"), before);
}

}  // namespace
}  // namespace vuvi::test
