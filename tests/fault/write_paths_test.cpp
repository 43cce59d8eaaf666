// Every write path of the editor under a failing disk: each fault at each of the calls the
// path makes on its files. A run either ends with the run-time error report whose number
// names the failed call, ends with one of the program's own messages, or goes on as if nothing
// had happened — and then every file holds what the fault-free run left there. Whatever the
// end, each record of each file holds its old bytes or its new ones, never a mix, and an
// interrupted or short call is retried or completed, never seen.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/change_journal.h"
#include "fault/fault_injection.h"
#include "platform/errors.h"
#include "platform/key_codes.h"
#include "platform/record_file.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

using faults::Call;
using faults::Fault;
using faults::Plan;

// In a key script: the screen's text is kept here (popups tell of handled failures).
constexpr uint16_t kCapture = 0xFFFF;

struct Scenario {
  const char* Name;
  std::function<void(const TempDir&)> Setup;
  std::vector<uint16_t> Keys;
  std::set<std::string> Files;  // whose calls fail
};

using FileMap = std::map<std::string, std::vector<uint8_t>>;

struct ScenarioRun {
  std::optional<RunOutcome> Outcome;
  FileMap Before, After;
  std::string Screens;
  std::array<int, 5> Calls{};
};

FileMap Snapshot(const TempDir& dir) {
  FileMap files;
  for (const std::string& name : dir.Names()) files[name] = dir.Read(name);
  return files;
}

ScenarioRun RunScenario(const Scenario& scenario, std::optional<Plan> plan) {
  TempDir dir;
  scenario.Setup(dir);
  ScenarioRun run;
  run.Before = Snapshot(dir);
  EditorHarness h(dir);
  h.session.store.LockWaitMs = 0;
  for (uint16_t key : scenario.Keys) {
    if (key == kCapture) {
      h.console.Then([&] {
        for (int row = 1; row <= 25; ++row) run.Screens += h.Row(row) + "\n";
      });
    } else {
      h.console.Key(key);
    }
  }
  {
    const faults::Armed armed(scenario.Files, plan);
    run.Outcome = h.Run();
    for (int call = 0; call < 5; ++call) run.Calls[call] = faults::Count(static_cast<Call>(call));
  }
  run.After = Snapshot(dir);
  return run;
}

size_t RecordSizeOf(const std::string& name) {
  if (name == "USERS.BBS") return UserRecord::kSize;
  if (name == "WUSERS.BBS") return ExtraUserRecord::kSize;
  if (name == "LASTREAD.BBS") return LastReadRecord::kSize;
  if (name == "NAMEIDX.BBS") return 9;
  if (name == "SYSINFO.BBS") return 168;
  return 0;  // a text file: old or new as a whole
}

// Each record of the file is as it was before or as the fault-free run left it.
void ExpectOldOrNew(const std::string& name, const std::vector<uint8_t>& old,
                    const std::vector<uint8_t>& fresh, const std::vector<uint8_t>& now) {
  const size_t size = RecordSizeOf(name);
  if (size == 0) {
    EXPECT_TRUE(now == old || now == fresh) << name << " holds a part of its change";
    return;
  }
  EXPECT_TRUE(now.size() == old.size() || now.size() == fresh.size())
      << name << " is " << now.size() << " bytes, neither " << old.size() << " nor "
      << fresh.size();
  for (size_t start = 0; start < now.size(); start += size) {
    auto part = [&](const std::vector<uint8_t>& bytes) {
      if (start >= bytes.size()) return std::vector<uint8_t>{};
      return std::vector<uint8_t>(
          bytes.begin() + static_cast<std::ptrdiff_t>(start),
          bytes.begin() + static_cast<std::ptrdiff_t>(std::min(start + size, bytes.size())));
    };
    const auto record = part(now);
    EXPECT_TRUE(record == part(old) || record == part(fresh))
        << name << " record " << start / size << " is a mix of old and new bytes";
  }
}

size_t RecordCount(const FileMap& files, const std::string& name) {
  const auto it = files.find(name);
  return it == files.end() ? 0 : it->second.size() / RecordSizeOf(name);
}

// The three user files grow together: each record of USERS.BBS has its last-read record and
// each appended user its extra record, so a run grows them all as the fault-free run did or
// not at all; and no user record is left linked to an extra record the file does not have.
void ExpectUserFilesInStep(const ScenarioRun& clean, const ScenarioRun& run) {
  const std::string names[] = {"USERS.BBS", "WUSERS.BBS", "LASTREAD.BBS"};
  std::array<std::ptrdiff_t, 3> grown{}, grownClean{};
  for (int i = 0; i < 3; ++i) {
    const auto before = static_cast<std::ptrdiff_t>(RecordCount(run.Before, names[i]));
    grown[i] = static_cast<std::ptrdiff_t>(RecordCount(run.After, names[i])) - before;
    grownClean[i] = static_cast<std::ptrdiff_t>(RecordCount(clean.After, names[i])) - before;
  }
  if (RecordCount(run.Before, names[0]) == RecordCount(run.Before, names[2])) {
    EXPECT_EQ(grownClean[0], grownClean[2]) << "the fault-free run left LASTREAD.BBS behind";
  }
  const std::array<std::ptrdiff_t, 3> none{};
  EXPECT_TRUE(grown == grownClean || grown == none)
      << "records added to USERS.BBS, WUSERS.BBS, LASTREAD.BBS: " << grown[0] << ", " << grown[1]
      << ", " << grown[2] << " (the fault-free run: " << grownClean[0] << ", " << grownClean[1]
      << ", " << grownClean[2] << ")";
  const auto users = run.After.find("USERS.BBS");
  if (users == run.After.end()) return;
  const size_t extras = RecordCount(run.After, "WUSERS.BBS");
  for (size_t n = 0; n < RecordCount(run.After, "USERS.BBS"); ++n) {
    UserRecord user;
    std::copy_n(users->second.begin() + static_cast<std::ptrdiff_t>(n * UserRecord::kSize),
                UserRecord::kSize, user.Bytes.begin());
    EXPECT_LT(user.ExtraIndex(), static_cast<int>(extras))
        << "user " << n << " is linked to extra record " << user.ExtraIndex() << " of " << extras;
  }
}

// The run-time error number a failed call of this kind reports.
int ErrorNumberOf(const Plan& plan) {
  switch (plan.call) {
    case Call::Open:
      return ErrorNumberFromErrno(plan.fault == Fault::Enospc   ? ENOSPC
                                  : plan.fault == Fault::Eacces ? EACCES
                                                                : EIO);
    case Call::Read:
      return kErrDiskRead;
    default:
      return kErrDiskWrite;
  }
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// The program's own messages for a failed file operation.
bool HandledMessage(const RunOutcome& outcome) {
  for (const std::string& line : outcome.LeaveLines) {
    if (StartsWith(line, "Unknown error while reading ") ||
        StartsWith(line, "Error! Can't create new ") ||
        StartsWith(line, "Error while writing to ")) {
      return true;
    }
  }
  return false;
}

// Files whose failed update the program tells of in a popup and then goes on.
bool ReportedOnScreen(const std::string& name, const std::string& screens) {
  if (name == "TRASHCAN.CTL" || name == "VIP.CTL") {
    return screens.find("nothing added") != std::string::npos;
  }
  // The BBS's name index is kept up to date where it can be; a failed update is not reported.
  return name == "NAMEIDX.BBS";
}

std::vector<Fault> FaultsOf(Call call) {
  switch (call) {
    case Call::Open:
      return {Fault::Eacces, Fault::Enospc, Fault::Eio, Fault::Eintr};
    case Call::Read:
      return {Fault::Eio, Fault::Eintr, Fault::Short};
    case Call::Write:
      return {Fault::Enospc, Fault::Eio, Fault::Eintr, Fault::Short, Fault::ShortThenEnospc};
    case Call::Seek:
    case Call::Sync:
      return {Fault::Eio, Fault::Eintr};
  }
  return {};
}

// Every line of the journal is a whole entry, and the last entry of each record holds what
// the record holds now: a failed write is never journaled as made.
void ExpectTruthfulJournal(const FileMap& after) {
  const std::vector<uint8_t>& bytes = after.at(kJournalName);
  std::map<std::pair<std::string, uint32_t>, std::vector<uint8_t>> last;
  std::string text(bytes.begin(), bytes.end());
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the journal ends in a part of a line";
    std::string why;
    const auto entry = ParseEntry(std::string_view(text).substr(start, end - start), why);
    ASSERT_TRUE(entry.has_value()) << "a journal line is no whole entry: " << why;
    last[{entry->File, entry->Record}] = entry->After;
    start = end + 1;
  }
  for (const auto& [where, record] : last) {
    if (!after.count(where.first)) continue;
    const std::vector<uint8_t>& file = after.at(where.first);
    const size_t at = static_cast<size_t>(where.second) * record.size();
    ASSERT_LE(at + record.size(), file.size());
    EXPECT_TRUE(
        std::equal(record.begin(), record.end(), file.begin() + static_cast<std::ptrdiff_t>(at)))
        << where.first << " record " << where.second << " is not what its last entry wrote";
  }
}

// The fault-free run journals each record it changed exactly once, with the record's bytes
// before (none for an appended record) and after, and journals no other record.
void ExpectOneEntryPerChangedRecord(const ScenarioRun& clean) {
  std::map<std::pair<std::string, uint32_t>, std::vector<JournalEntry>> entries;
  if (clean.After.count(kJournalName)) {
    const std::vector<uint8_t>& bytes = clean.After.at(kJournalName);
    const std::string text(bytes.begin(), bytes.end());
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      std::string why;
      auto entry = ParseEntry(std::string_view(text).substr(start, end - start), why);
      ASSERT_TRUE(entry.has_value()) << why;
      entries[{entry->File, entry->Record}].push_back(std::move(*entry));
    }
  }
  for (const char* name : {"USERS.BBS", "WUSERS.BBS", "SYSINFO.BBS"}) {
    const size_t size = RecordSizeOf(name);
    const auto old = clean.Before.count(name) ? clean.Before.at(name) : std::vector<uint8_t>{};
    const auto now = clean.After.count(name) ? clean.After.at(name) : std::vector<uint8_t>{};
    for (size_t at = 0; at + size <= now.size(); at += size) {
      const auto record = static_cast<uint32_t>(at / size);
      const std::vector<uint8_t> after(now.begin() + static_cast<std::ptrdiff_t>(at),
                                       now.begin() + static_cast<std::ptrdiff_t>(at + size));
      // A record the file held only in part (a short SYSINFO.BBS) was completed with zeros.
      std::vector<uint8_t> before(size, 0);
      const bool existed = at < old.size();
      if (existed) {
        std::copy(old.begin() + static_cast<std::ptrdiff_t>(at),
                  old.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, old.size())),
                  before.begin());
      }
      const auto found = entries.find({name, record});
      if (existed && before == after) {
        EXPECT_TRUE(found == entries.end())
            << name << " record " << record << " is journaled but holds what it held";
        continue;
      }
      ASSERT_TRUE(found != entries.end()) << name << " record " << record << " is not journaled";
      ASSERT_EQ(found->second.size(), 1u) << name << " record " << record;
      const JournalEntry& entry = found->second.front();
      EXPECT_EQ(entry.After, after) << name << " record " << record;
      const bool appended = !existed && name != std::string("SYSINFO.BBS");
      if (appended) {
        EXPECT_TRUE(entry.Appended()) << name << " record " << record;
      } else {
        EXPECT_EQ(entry.Before, before) << name << " record " << record;
      }
      EXPECT_FALSE(entry.Changes.empty());
      EXPECT_FALSE(entry.Actor.empty());
    }
  }
}

void CheckFaultedRun(const ScenarioRun& clean, const ScenarioRun& run, const Plan& plan) {
  ASSERT_TRUE(run.Outcome.has_value()) << "the run waited for keys its script did not have";
  ASSERT_TRUE(faults::Fired());
  const RunOutcome& outcome = *run.Outcome;
  const bool sameEnd = outcome.ExitCode == clean.Outcome->ExitCode &&
                       outcome.LeaveLines == clean.Outcome->LeaveLines;
  for (const auto& [name, bytes] : run.After) {
    if (name == kJournalName) {
      ExpectTruthfulJournal(run.After);
      continue;
    }
    const auto old = run.Before.count(name) ? run.Before.at(name) : std::vector<uint8_t>{};
    const auto fresh = clean.After.count(name) ? clean.After.at(name) : std::vector<uint8_t>{};
    ExpectOldOrNew(name, old, fresh, bytes);
    if (sameEnd && bytes != fresh) {
      EXPECT_TRUE(ReportedOnScreen(name, run.Screens))
          << name << " was not written, yet the run ended as if it had been";
    }
  }
  ExpectUserFilesInStep(clean, run);
  if (plan.fault == Fault::Eintr || plan.fault == Fault::Short) {
    EXPECT_TRUE(sameEnd) << "an interrupted or short call was not retried: "
                         << (outcome.LeaveLines.empty() ? "" : outcome.LeaveLines.front());
    EXPECT_EQ(run.After, clean.After);
    return;
  }
  if (sameEnd) return;
  if (outcome.ExitCode == 0) {
    EXPECT_TRUE(HandledMessage(outcome)) << "exit code 0 without a message";
    return;
  }
  const int expected = ErrorNumberOf(plan);
  EXPECT_EQ(outcome.ExitCode, expected);
  ASSERT_FALSE(outcome.LeaveLines.empty());
  EXPECT_TRUE(StartsWith(outcome.LeaveLines.front(),
                         "VUVIVUDA: run-time error " + std::to_string(expected) + " "))
      << outcome.LeaveLines.front();
}

void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.Name;
}

class WritePathFaults : public ::testing::TestWithParam<Scenario> {};

TEST_P(WritePathFaults, EachFaultAtEachFileCall) {
  const Scenario& scenario = GetParam();
  const ScenarioRun clean = RunScenario(scenario, std::nullopt);
  ASSERT_TRUE(clean.Outcome.has_value());
  ASSERT_EQ(clean.Outcome->ExitCode, 0);
  ASSERT_NE(clean.After, clean.Before) << "the scenario writes nothing";
  ExpectOneEntryPerChangedRecord(clean);
  int runs = 0;
  for (int c = 0; c < 5; ++c) {
    const auto call = static_cast<Call>(c);
    for (int nth = 1; nth <= clean.Calls[c]; ++nth) {
      for (Fault fault : FaultsOf(call)) {
        const Plan plan{call, nth, fault};
        SCOPED_TRACE(std::string(faults::FaultName(fault)) + " at " + faults::CallName(call) +
                     " #" + std::to_string(nth));
        CheckFaultedRun(clean, RunScenario(scenario, plan), plan);
        ++runs;
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
  EXPECT_GT(clean.Calls[static_cast<int>(Call::Write)], 0);
  RecordProperty("faulted_runs", runs);
}

// A small BBS: Alpha (extra 0), Beta (extra 1), both with lower-case cities and aliases.
void SmallBbs(const TempDir& dir) {
  BbsFiles files;
  files.AddUser("Alpha", true, "springfield");
  files.AddUser("Beta", true, "shelbyville");
  files.Extras[0].SetAlias("the alpha");
  files.WriteTo(dir);
  dir.Write("NAMEIDX.BBS", std::vector<uint8_t>(18, 0x55));
  SystemInfo info;
  std::fill(info.Bytes.begin(), info.Bytes.end(), 0x3C);  // what the BBS keeps there
  info.SetTotalCalls(41);
  info.SetLastCaller("Zed");
  dir.Write("SYSINFO.BBS", {info.Bytes.begin(), info.Bytes.end()});
}

// SYSINFO.BBS cut short by the BBS (its first 10 bytes), or not there at all: the calls
// command completes or creates it.
void ShortSysinfo(const TempDir& dir) {
  SmallBbs(dir);
  std::vector<uint8_t> sysinfo = dir.Read("SYSINFO.BBS");
  sysinfo.resize(10);
  dir.Write("SYSINFO.BBS", sysinfo);
}

void WithoutSysinfo(const TempDir& dir) {
  SmallBbs(dir);
  std::filesystem::remove(dir.File("SYSINFO.BBS"));
}

void BrokenLink(const TempDir& dir) {
  BbsFiles files;
  files.AddUser("Alpha");
  files.AddUser("Beta");
  files.Users[0].SetExtraIndex(1);  // Beta's record: repaired to Alpha's own, record 0
  files.WriteTo(dir);
}

void UnsetColours(const TempDir& dir) {
  BbsFiles files;
  files.AddUser("Alpha");
  files.Extras[0].SetColors({});
  files.WriteTo(dir);
}

void WithLists(const TempDir& dir) {
  SmallBbs(dir);
  dir.Write("TRASHCAN.CTL", Bytes("Somebody Else\r\n"));
}

void EmptyUserFiles(const TempDir& dir) {
  dir.Write("USERS.BBS", {});
  dir.Write("WUSERS.BBS", {});
  dir.Write("LASTREAD.BBS", {});
}

// LASTREAD.BBS one record short, out of step with USERS.BBS: a new user is appended without a
// last-read record, and LASTREAD.BBS is left as it is.
void ShortLastRead(const TempDir& dir) {
  SmallBbs(dir);
  std::filesystem::resize_file(dir.File("LASTREAD.BBS"), LastReadRecord::kSize);
}

void WithoutExtraRecord(const TempDir& dir) {
  BbsFiles files;
  files.AddUser("Alpha", false);
  files.WriteTo(dir);
}

const std::set<std::string> kUserFiles = {"USERS.BBS", "WUSERS.BBS", "LASTREAD.BBS"};

// One row per write path: its files, the keys that take it, the files whose calls fail.
const Scenario kScenarios[] = {
    {"EditModeSave",
     SmallBbs,
     {key::F2, 'Z', key::Esc, 'Y', key::F10},
     {"USERS.BBS", "WUSERS.BBS", "NAMEIDX.BBS"}},
    {"AltD", SmallBbs, {key::AltD, key::F10}, {"USERS.BBS"}},
    {"AltS", SmallBbs, {key::AltS, '7', key::Enter, key::F10}, {"USERS.BBS"}},
    {"ShiftF2", SmallBbs, {key::ShiftF2, key::F10}, {"USERS.BBS"}},
    {"ShiftF3", SmallBbs, {key::ShiftF3, key::F10}, {"WUSERS.BBS"}},
    {"ShiftF4", SmallBbs, {key::ShiftF4, '9', key::Esc, 'Y', key::F10}, {"SYSINFO.BBS"}},
    {"ShiftF4ShortSysinfo",
     ShortSysinfo,
     {key::ShiftF4, '9', key::Esc, 'Y', key::F10},
     {"SYSINFO.BBS"}},
    {"ShiftF4NewSysinfo",
     WithoutSysinfo,
     {key::ShiftF4, '9', key::Esc, 'Y', key::F10},
     {"SYSINFO.BBS"}},
    {"LinkRepair", BrokenLink, {key::F10}, {"USERS.BBS", "WUSERS.BBS"}},
    {"DefaultColours", UnsetColours, {key::F10}, {"WUSERS.BBS"}},
    {"TrashcanF5", WithLists, {key::F5, 'Y', kCapture, ' ', key::F10}, {"TRASHCAN.CTL"}},
    {"NewVipListShiftF1", SmallBbs, {key::ShiftF1, 'Y', kCapture, ' ', key::F10}, {"VIP.CTL"}},
    {"NewUserAtStartUp", EmptyUserFiles, {'Y', key::Esc, 'Y', key::F10}, kUserFiles},
    {"NewUserF6",
     SmallBbs,
     {key::F6, 'Y', key::Esc, 'Y', key::F10},
     {"USERS.BBS", "WUSERS.BBS", "LASTREAD.BBS", "NAMEIDX.BBS"}},
    {"NewUserF6ShortLastRead",
     ShortLastRead,
     {key::F6, 'Y', key::Esc, 'Y', key::F10},
     {"USERS.BBS", "WUSERS.BBS", "LASTREAD.BBS"}},
    {"ExtraRecordShiftF10",
     WithoutExtraRecord,
     {key::ShiftF10, 'Y', key::F10},
     {"USERS.BBS", "WUSERS.BBS"}},
    {"ColoursF7", SmallBbs, {key::F7, key::Right, 'Q', key::F10}, {"WUSERS.BBS"}},
    {"FlagsF8", SmallBbs, {key::F8, ' ', key::Esc, 'Y', key::F10}, {"USERS.BBS"}},
    {"AttributesF9",
     SmallBbs,
     {key::F9, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, ' ',
      key::Esc, 'Y', key::F10},
     {"USERS.BBS", "WUSERS.BBS"}},
};

INSTANTIATE_TEST_SUITE_P(EveryWritePath, WritePathFaults, ::testing::ValuesIn(kScenarios),
                         [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
}  // namespace vuvi::test
