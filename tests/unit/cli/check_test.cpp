// vuvivuda check: one fixture per kind of finding, a clean directory, and --fix making the
// same repairs as the editor's load.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "data/demo_directory.h"
#include "data/name_index.h"
#include "platform/key_codes.h"
#include "support/bbs_fixture.h"
#include "unit/cli/cli_harness.h"

namespace vuvi::test {
namespace {

// Alpha and Beta with linked extra records, LASTREAD.BBS in step and a correct NAMEIDX.BBS.
struct CheckFixture {
  BbsFiles files;
  bool withNameIndex = true;

  CheckFixture() {
    files.AddUser("Alpha");
    files.AddUser("Beta");
  }
  void WriteTo(const TempDir& dir) const {
    files.WriteTo(dir);
    if (!withNameIndex) return;
    std::vector<uint8_t> index;
    for (size_t n = 0; n < files.Users.size(); ++n) {
      const int16_t link = files.Users[n].ExtraIndex();
      const ExtraUserRecord extra = link >= 0 && static_cast<size_t>(link) < files.Extras.size()
                                        ? files.Extras[link]
                                        : ExtraUserRecord{};
      const auto entry = MakeNameIndexEntry(files.Users[n], extra);
      index.insert(index.end(), entry.Bytes.begin(), entry.Bytes.end());
    }
    dir.Write("NAMEIDX.BBS", index);
  }
};

TEST(CheckTest, CleanFilesGiveNoFindingsAndExitZero) {
  TempDir dir;
  CheckFixture().WriteTo(dir);
  const CliResult result = RunCliIn(dir, {"check"});
  EXPECT_EQ(result.Code, 0) << result.Out;
  EXPECT_EQ(result.Out, "");
}

TEST(CheckTest, EachKindOfFindingIsReportedWithItsRecordAndNothingIsWritten) {
  struct Case {
    const char* kind;
    std::function<void(CheckFixture&)> damage;
    std::function<void(const TempDir&)> afterWrite;
    std::string line;
  } cases[] = {
      {"index out of range",
       [](CheckFixture& f) { f.files.Users[1].SetExtraIndex(500); },
       {},
       "USERS.BBS 1: ExtraIndex 500 is not a record of WUSERS.BBS (2 records) (--fix: "
       "ExtraIndex set to -1)"},
      {"wrong owner",
       [](CheckFixture& f) { f.files.Extras[1].SetUserIndex(0); },
       {},
       "USERS.BBS 1: broken link: extra record 1 belongs to user 0 (--fix: relinked to extra "
       "record 1)"},
      {"wrong name",
       [](CheckFixture& f) {
         f.files.Users[1].SetName("Beta Renamed");
         f.withNameIndex = false;
       },
       {},
       "USERS.BBS 1: broken link: extra record 1 holds the name \"Beta\" (--fix: link removed "
       "(no extra record holds the name \"Beta Renamed\"))"},
      {"orphan",
       [](CheckFixture& f) { f.files.Extras.push_back(MakeExtra("Nobody", 7)); },
       {},
       "WUSERS.BBS 2: no user points to this extra record (\"Nobody\")"},
      {"two users, one extra",
       [](CheckFixture& f) { f.files.Users[1].SetExtraIndex(0); },
       {},
       "WUSERS.BBS 0: users 0, 1 all point to this extra record"},
      {"last-read out of step",
       [](CheckFixture& f) { f.files.LastReadCount = 1; },
       {},
       "LASTREAD.BBS: holds 1 records for 2 users"},
      {"name index",
       {},
       [](const TempDir& dir) {
         auto index = dir.Read("NAMEIDX.BBS");
         index[9] ^= 0x01;
         dir.Write("NAMEIDX.BBS", index);
       },
       "NAMEIDX.BBS 1: the name CRC does not match user 1 (--fix: entry rewritten)"},
      {"bad date",
       [](CheckFixture& f) { f.files.Extras[0].SetBirthDate("02-30-61"); },
       {},
       "WUSERS.BBS 0: BirthDate \"02-30-61\" is not a date"},
      {"partial record",
       {},
       [](const TempDir& dir) {
         auto users = dir.Read("USERS.BBS");
         users.resize(users.size() + 100, 0x41);
         dir.Write("USERS.BBS", users);
       },
       "USERS.BBS 2: a partial record of 100 bytes at the end of the file"},
      {"duplicate name",
       [](CheckFixture& f) { f.files.AddUser("ALPHA", false); },
       {},
       "USERS.BBS 2: the same name as user 0: \"ALPHA\""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    CheckFixture fixture;
    if (c.damage) c.damage(fixture);
    fixture.WriteTo(dir);
    if (c.afterWrite) c.afterWrite(dir);
    const auto before = Snapshot(dir);
    const CliResult result = RunCliIn(dir, {"check"});
    EXPECT_EQ(result.Code, 1) << c.kind;
    const auto lines = Lines(result.Out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.kind << ":\n"
                                                                          << result.Out;
    EXPECT_EQ(Snapshot(dir), before) << c.kind;
  }
}

// Findings about the files themselves: a USERS.BBS longer than record numbers reach is reported
// as itself (LASTREAD.BBS in step with it is not blamed), a directory is named as one.
TEST(CheckTest, OversizedUsersFileAndDirectoriesAreNamedAsSuch) {
  TempDir dir;
  CheckFixture fixture;
  fixture.withNameIndex = false;
  fixture.WriteTo(dir);
  const uint64_t records = 70000;
  auto users = dir.Read("USERS.BBS");
  users.resize(records * UserRecord::kSize);
  dir.Write("USERS.BBS", users);
  dir.Write("LASTREAD.BBS", std::vector<uint8_t>(records * LastReadRecord::kSize));
  const CliResult big = RunCliIn(dir, {"check"});
  EXPECT_EQ(big.Code, 1);
  const auto lines = Lines(big.Out);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "USERS.BBS holds 70000 records; only the first 65,535 can be reached"),
            lines.end())
      << big.Out;
  EXPECT_EQ(big.Out.find("LASTREAD.BBS"), std::string::npos) << big.Out;

  TempDir small;
  CheckFixture().WriteTo(small);
  std::filesystem::remove(small.File("LASTREAD.BBS"));
  std::filesystem::create_directory(small.File("LASTREAD.BBS"));
  const CliResult lastRead = RunCliIn(small, {"check", "--fix"});
  EXPECT_EQ(lastRead.Code, 1);
  EXPECT_EQ(lastRead.Out, "LASTREAD.BBS: is a directory, not a file\n");

  std::filesystem::remove(small.File("NAMEIDX.BBS"));
  std::filesystem::create_directory(small.File("NAMEIDX.BBS"));
  const CliResult index = RunCliIn(small, {"check"});
  EXPECT_EQ(index.Code, 2);
  EXPECT_NE(index.Err.find("NAMEIDX.BBS: is a directory, not a file"), std::string::npos)
      << index.Err;
}

// An extra record no user points to goes back to the one user of exactly its name who has none;
// with two such users, or a name differing in case, it is only reported.
TEST(CheckTest, FixGivesAnOrphanedExtraRecordBackToTheOneUserOfItsName) {
  struct Case {
    const char* kind;
    std::vector<std::string> namesWithoutExtra;
    int code;
    std::string line;
    bool givenBack;
  } cases[] = {
      {"one user",
       {"Gamma"},
       0,
       "WUSERS.BBS 2: no user points to this extra record (\"Gamma\") (fixed: given back to user "
       "2)",
       true},
      {"two users",
       {"Gamma", "Gamma"},
       1,
       "WUSERS.BBS 2: no user points to this extra record (\"Gamma\"); users 2, 3 have that name "
       "and no extra record: not given to any",
       false},
      {"case differs",
       {"GAMMA"},
       1,
       "WUSERS.BBS 2: no user points to this extra record (\"Gamma\")",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    CheckFixture fixture;
    fixture.files.Extras.push_back(MakeExtra("Gamma", 44));
    for (const std::string& name : c.namesWithoutExtra) {
      fixture.files.AddUser(name, false);
    }
    fixture.WriteTo(dir);
    const auto before = Snapshot(dir);

    const CliResult fixed = RunCliIn(dir, {"check", "--fix"});
    EXPECT_EQ(fixed.Code, c.code) << fixed.Out;
    const auto lines = Lines(fixed.Out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << fixed.Out;
    if (!c.givenBack) {
      EXPECT_EQ(Snapshot(dir), before);
      continue;
    }
    EXPECT_EQ(UserAt(dir, 2).ExtraIndex(), 2);
    EXPECT_EQ(ExtraAt(dir, 2).UserIndex(), 2);
    const CliResult again = RunCliIn(dir, {"check"});
    EXPECT_EQ(again.Code, 0) << again.Out;
  }
}

TEST(CheckTest, UnreadableFilesExitTwo) {
  TempDir dir;
  const CliResult missing = RunCliIn(dir, {"check"});
  EXPECT_EQ(missing.Code, 2);
  EXPECT_NE(missing.Err.find("USERS.BBS: no such file"), std::string::npos);

  CheckFixture().WriteTo(dir);
  dir.Write("WCONFIG.BBS", std::vector<uint8_t>(100));
  const CliResult shortConfig = RunCliIn(dir, {"check"});
  EXPECT_EQ(shortConfig.Code, 2);
  EXPECT_NE(shortConfig.Err.find("WCONFIG.BBS"), std::string::npos) << shortConfig.Err;
}

// Broken links of every kind and unset colours: check --fix leaves USERS.BBS and WUSERS.BBS as
// the editor leaves them after showing every user once.
TEST(CheckTest, FixMakesExactlyTheRepairsOfTheEditorsLoad) {
  CheckFixture fixture;
  BbsFiles& files = fixture.files;
  fixture.withNameIndex = false;
  files.AddUser("Gamma");
  files.AddUser("Delta");
  files.AddUser("Epsilon");
  files.Extras[1].SetName("Someone Else");       // Beta's extra names another user ...
  files.Extras.push_back(MakeExtra("Beta", 9));  // ... and the right one lies further on
  files.Users[2].SetExtraIndex(-7);              // Gamma: out of range ...
  files.Extras[2].SetName("Gamma Old");          // ... and no record of its exact name to get back
  files.Users[3].SetName("Delta Renamed");       // Delta: nothing to relink to
  files.Extras[4].SetColors({});                 // Epsilon: colours not set
  files.Users[0].SetSpare152(0x5A);
  files.Extras[0].Bytes[300] = 0x99;

  TempDir byCheck, byEditor;
  fixture.WriteTo(byCheck);
  fixture.WriteTo(byEditor);

  const CliResult fixed = RunCliIn(byCheck, {"check", "--fix"});
  EXPECT_EQ(fixed.Code, 1);
  const auto lines = Lines(fixed.Out);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "WUSERS.BBS 4: colours not set (fixed: default colours written)"),
            lines.end())
      << fixed.Out;
  EXPECT_NE(fixed.Out.find("USERS.BBS 1: broken link: extra record 1 holds the name \"Someone "
                           "Else\" (fixed: relinked to extra record 5)"),
            std::string::npos)
      << fixed.Out;

  EditorHarness editor(byEditor);
  for (size_t n = 1; n < files.Users.size(); ++n) editor.console.Key(key::Down);
  editor.console.Key(key::F10);
  ASSERT_TRUE(editor.Run().has_value());

  for (const char* name : {"USERS.BBS", "WUSERS.BBS", "LASTREAD.BBS"}) {
    EXPECT_EQ(byCheck.Read(name), byEditor.Read(name)) << name;
  }
  // What is left (the orphans) has no repair: a second run changes nothing.
  const auto after = Snapshot(byCheck);
  RunCliIn(byCheck, {"check", "--fix"});
  EXPECT_EQ(Snapshot(byCheck), after);
}

TEST(CheckTest, FixRewritesDisagreeingAndMissingNameIndexEntries) {
  TempDir dir;
  CheckFixture fixture;
  fixture.files.AddUser("Gamma");
  fixture.WriteTo(dir);
  const auto good = dir.Read("NAMEIDX.BBS");
  auto damaged = good;
  damaged[4] ^= 0xFF;  // user 0's alias CRC
  damaged.resize(18);  // user 2 has no entry
  dir.Write("NAMEIDX.BBS", damaged);
  const auto users = dir.Read("USERS.BBS");

  const CliResult fixed = RunCliIn(dir, {"check", "--fix"});
  EXPECT_EQ(fixed.Code, 0) << "every finding was fixed";
  EXPECT_EQ(fixed.Out,
            "NAMEIDX.BBS 0: the alias CRC does not match user 0 (fixed: entry rewritten)\n"
            "NAMEIDX.BBS: holds 2 entries for 3 users (fixed: missing entries written)\n");
  EXPECT_EQ(dir.Read("NAMEIDX.BBS"), good);
  EXPECT_EQ(dir.Read("USERS.BBS"), users);
  EXPECT_EQ(RunCliIn(dir, {"check"}).Code, 0);
}

// The demo a newcomer starts with is clean: check finds nothing and writes nothing, so the
// manual page's "check || check --fix" ends with 0 on it. Damaged values live in the fixtures
// above, not in the demo.
TEST(CheckTest, DemoDirectoryPassesCheck) {
  TempDir dir;
  std::string message;
  ASSERT_EQ(MakeDemoDirectory(dir.Path(), message), 0) << message;
  const auto before = Snapshot(dir);

  const CliResult checked = RunCliIn(dir, {"check"});
  EXPECT_EQ(checked.Code, 0) << checked.Out << checked.Err;
  EXPECT_EQ(checked.Out, "");
  EXPECT_EQ(checked.Err, "");
  EXPECT_TRUE(Snapshot(dir) == before) << "check wrote to the demo";
}

// The lines of check's report that are about a user's link.
std::vector<std::string> LinkFindings(const std::string& out) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(out)) {
    if (line.find("broken link") != std::string::npos ||
        line.find("ExtraIndex") != std::string::npos) {
      found.push_back(line);
    }
  }
  return found;
}

// The BBS registering a caller appends the user record first and its extra record a moment
// later: check gives a link to the record just past the end of WUSERS.BBS that moment.
TEST(CheckTest, ALinkJustPastTheEndIsGivenTheBbsAMomentToAppend) {
  for (const bool bbsAppends : {true, false}) {
    SCOPED_TRACE(bbsAppends ? "the BBS appends" : "nothing appended");
    TempDir dir;
    CheckFixture fixture;
    fixture.withNameIndex = false;
    UserRecord newcomer = MakeUser("Newcomer");
    newcomer.SetExtraIndex(2);
    fixture.files.Users.push_back(newcomer);
    fixture.WriteTo(dir);

    std::fflush(nullptr);
    const pid_t bbs = fork();
    if (bbs == 0) {
      usleep(100000);
      if (bbsAppends) {
        const ExtraUserRecord extra = MakeExtra("Newcomer", 2);
        std::ofstream out(dir.File("WUSERS.BBS"), std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(extra.Bytes.data()), ExtraUserRecord::kSize);
      }
      _exit(0);
    }
    const CliResult fixed = RunCliIn(dir, {"check", "--fix"});
    waitpid(bbs, nullptr, 0);
    if (bbsAppends) {
      EXPECT_TRUE(LinkFindings(fixed.Out).empty()) << fixed.Out;
      EXPECT_EQ(UserAt(dir, 2).ExtraIndex(), 2);
      EXPECT_EQ(ExtraAt(dir, 2).UserIndex(), 2);
    } else {
      EXPECT_EQ(LinkFindings(fixed.Out),
                std::vector<std::string>{"USERS.BBS 2: ExtraIndex 2 is not a record of WUSERS.BBS "
                                         "(2 records) (fixed: ExtraIndex set to -1)"});
      EXPECT_EQ(UserAt(dir, 2).ExtraIndex(), -1);
    }
  }
}

// Two users of the same name, one owning its extra record validly, the other with a link that
// does not hold: --fix takes nothing from the owner and settles in one run, whichever comes
// first in the file.
TEST(CheckTest, FixOfASameNameLinkTakesNoOwnedRecordAndSettlesInOneRun) {
  for (const uint32_t owner : {0u, 1u}) {
    SCOPED_TRACE("owner is user " + std::to_string(owner));
    const uint32_t stale = 1 - owner;
    TempDir dir;
    CheckFixture fixture;
    BbsFiles& files = fixture.files;
    files.Users[0].SetName("John Smith");
    files.Users[1].SetName("John Smith");
    files.Users[owner].SetExtraIndex(0);
    files.Users[stale].SetExtraIndex(1);
    files.Extras[0] = MakeExtra("John Smith", static_cast<int16_t>(owner));
    files.Extras[1] = MakeExtra("Someone Else", static_cast<int16_t>(stale));
    fixture.WriteTo(dir);
    const ExtraUserRecord owned = files.Extras[0];

    const CliResult fixed = RunCliIn(dir, {"check", "--fix"});
    EXPECT_EQ(LinkFindings(fixed.Out),
              std::vector<std::string>{"USERS.BBS " + std::to_string(stale) +
                                       ": broken link: extra record 1 holds the name \"Someone "
                                       "Else\" (fixed: link removed (no extra record holds the "
                                       "name \"John Smith\"))"});
    EXPECT_EQ(UserAt(dir, owner).ExtraIndex(), 0);
    EXPECT_EQ(ExtraAt(dir, 0).Bytes, owned.Bytes);
    EXPECT_EQ(UserAt(dir, stale).ExtraIndex(), -1);

    const auto settled = Snapshot(dir);
    const CliResult again = RunCliIn(dir, {"check", "--fix"});
    EXPECT_TRUE(LinkFindings(again.Out).empty()) << again.Out;
    EXPECT_EQ(Snapshot(dir), settled);
  }
}

}  // namespace
}  // namespace vuvi::test
