// history, undo and backup, and the command line's writes refused without a journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "data/change_journal.h"
#include "support/bbs_fixture.h"
#include "unit/cli/cli_harness.h"

namespace vuvi::test {
namespace {

namespace fs = std::filesystem;

// Two users, Anna Virtanen at record 0 in Helsinki and Bert Berg at record 1 in Oulu, in a fresh
// directory for each test; journal entry ids count from 1 in the order the writes succeed.
class JournalCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.AddUser("Anna Virtanen", true, "Helsinki");
    files.AddUser("Bert Berg", true, "Oulu");
    files.WriteTo(dir);
    // A name index of filler bytes only has to exist, so that backup finds a NAMEIDX.BBS to copy
    // and compare.
    dir.Write("NAMEIDX.BBS", std::vector<uint8_t>(18, 0x33));
  }

  // Imports one user's changed fields, e.g. {"Security": 77}.
  CliResult Import(uint32_t record, const nlohmann::json& fields,
                   std::vector<std::string> extra = {}) {
    // One entry per document: Record picks the user and User holds only the fields to change, so
    // nothing else of the record is touched.
    const nlohmann::json doc = {{"Format", "vuvivuda users"},
                                {"Version", 1},
                                {"Users", {{{"Record", record}, {"User", fields}}}}};
    const std::string path = work.File("in.json");
    std::ofstream(path) << doc.dump();
    // Any extra arguments follow --apply, e.g. {"--no-journal"} in the refusal test.
    std::vector<std::string> args = {"import", path, "--apply"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCliIn(dir, args);
  }

  TempDir dir, work;
  BbsFiles files;
};

// Entries become 1 (Anna Security 10 -> 77), 2 (Bert City) and 3 (Anna 77 -> 78); entry 3's old
// value is 77 because entry 1 set it.
TEST_F(JournalCommandsTest, HistoryListsEntriesNewestFirstForTheUserAsked) {
  ASSERT_EQ(Import(0, {{"Security", 77}}).Code, 0);
  ASSERT_EQ(Import(1, {{"City", "Turku"}}).Code, 0);
  ASSERT_EQ(Import(0, {{"Security", 78}}).Code, 0);

  const CliResult all = RunCliIn(dir, {"history", "--format", "json"});
  ASSERT_EQ(all.Code, 0) << all.Err;
  const auto entries = nlohmann::json::parse(all.Out);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]["id"], 3);
  EXPECT_EQ(entries[0]["by"], "import");
  EXPECT_EQ(entries[0]["changes"][0],
            nlohmann::json({{"field", "Security"}, {"old", 77}, {"new", 78}}));

  // A user is found by record number or by name in any case, and both give Anna's entries 3 and 1,
  // newest first.
  for (const char* who : {"0", "anna virtanen"}) {
    const auto anna =
        nlohmann::json::parse(RunCliIn(dir, {"history", who, "--format", "json"}).Out);
    ASSERT_EQ(anna.size(), 2u) << who;
    EXPECT_EQ(anna[0]["id"], 3);
    EXPECT_EQ(anna[1]["id"], 1);
  }
  const CliResult table = RunCliIn(dir, {"history", "1"});
  EXPECT_NE(table.Out.find("City: Oulu -> Turku"), std::string::npos) << table.Out;
  // A --since date after every entry lists nothing, while a text that is not a date is refused
  // with a nonzero code.
  const auto none = nlohmann::json::parse(
      RunCliIn(dir, {"history", "--since", "2999-01-01", "--format", "json"}).Out);
  EXPECT_TRUE(none.empty());
  EXPECT_NE(RunCliIn(dir, {"history", "--since", "yesterday"}).Code, 0);
}

TEST_F(JournalCommandsTest, UndoPutsBackTheOldValueAndIsJournaledItself) {
  const std::vector<uint8_t> original = dir.Read("USERS.BBS");
  ASSERT_EQ(Import(0, {{"Security", 77}, {"City", "Espoo"}}).Code, 0);

  // Without --apply undo only reports, so the import's change is still in USERS.BBS.
  const CliResult dry = RunCliIn(dir, {"undo", "1"});
  EXPECT_EQ(dry.Code, 0) << dry.Err;
  EXPECT_NE(dry.Err.find("nothing written without --apply"), std::string::npos);
  EXPECT_NE(dir.Read("USERS.BBS"), original);

  const CliResult undo = RunCliIn(dir, {"undo", "1", "--apply"});
  ASSERT_EQ(undo.Code, 0) << undo.Err;
  EXPECT_EQ(dir.Read("USERS.BBS"), original) << "byte for byte as before";
  // The undo is appended as entry 2 by "undo 1", and its After is exactly entry 1's Before.
  const auto entries = ReadJournal(dir.File(kJournalName)).Entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].Actor, "undo 1");
  EXPECT_EQ(entries[1].After, entries[0].Before);
}

TEST_F(JournalCommandsTest, AFieldChangedSinceIsListedAndLeftUnlessForced) {
  ASSERT_EQ(Import(0, {{"Security", 77}, {"City", "Espoo"}}).Code, 0);
  ASSERT_EQ(Import(0, {{"Security", 90}}).Code, 0);

  // Security was changed again by entry 2, so undo 1 leaves it at 90, lists it and ends with 1;
  // City, untouched since, is still put back to Helsinki.
  const CliResult undo = RunCliIn(dir, {"undo", "1", "--apply"});
  EXPECT_EQ(undo.Code, 1);
  EXPECT_NE(undo.Err.find("Security changed since (now 90)"), std::string::npos) << undo.Err;
  EXPECT_EQ(UserAt(dir, 0).Security(), 90);
  EXPECT_EQ(UserAt(dir, 0).City(), "Helsinki") << "the untouched field is put back";

  // With --force the changed field is put back as well, to the 10 it had before entry 1.
  ASSERT_EQ(RunCliIn(dir, {"undo", "1", "--apply", "--force"}).Code, 0);
  EXPECT_EQ(UserAt(dir, 0).Security(), 10);
}

TEST_F(JournalCommandsTest, UndoOfANewUserMarksItDeleted) {
  // An addition is journaled by hand: an empty Before for record 2 marks it as a new record,
  // appended after the fixture's two.
  std::vector<uint8_t> users = dir.Read("USERS.BBS");
  const UserRecord added = MakeUser("Cleo New");
  JournalEntry entry = DescribeWrite("USERS.BBS", 2, {}, added.Bytes);
  users.insert(users.end(), added.Bytes.begin(), added.Bytes.end());
  dir.Write("USERS.BBS", users);
  ASSERT_EQ(JournalFor(dir.Path(), dir.File("USERS.BBS")).Append(entry), 0);

  ASSERT_EQ(RunCliIn(dir, {"undo", "1", "--apply"}).Code, 0);
  // Undoing an addition sets the deleted attribute; the file keeps all three records.
  EXPECT_TRUE(UserAt(dir, 2).HasAttrib(attrib::kDeleted));
  EXPECT_EQ(dir.Read("USERS.BBS").size(), 3 * UserRecord::kSize) << "records are never removed";
}

TEST_F(JournalCommandsTest, WritesAreRefusedWithoutAJournalUnlessNoJournalIsGiven) {
  // A directory in the journal's place: no append can succeed, whoever runs the test.
  fs::create_directory(dir.File(kJournalName));
  const auto before = dir.Read("USERS.BBS");
  const CliResult refused = Import(0, {{"Security", 77}});
  // Exit 2 and USERS.BBS byte for byte as before: the write is refused outright when its journal
  // entry cannot be appended.
  EXPECT_EQ(refused.Code, 2);
  EXPECT_NE(refused.Err.find("the change journal cannot be written"), std::string::npos)
      << refused.Err;
  EXPECT_EQ(dir.Read("USERS.BBS"), before);

  // --no-journal lets the same write through although the journal still cannot be appended.
  const CliResult forced = Import(0, {{"Security", 77}}, {"--no-journal"});
  EXPECT_EQ(forced.Code, 0) << forced.Err;
  EXPECT_EQ(UserAt(dir, 0).Security(), 77);
}

TEST_F(JournalCommandsTest, BackupCopiesCompareEqualAndKeepRemovesOnlyItsOwn) {
  ASSERT_EQ(Import(0, {{"Security", 77}}).Code, 0);
  dir.Write("SYSINFO.BBS", std::vector<uint8_t>(168, 0x21));
  const fs::path target = fs::path(work.Path()) / "backups";
  // A folder named like a backup, and one that is not, both sit in the target; --keep must count
  // and remove only backups this run made.
  fs::create_directories(target / "vuvivuda-backup-19990101-000000");  // not made by backup
  fs::create_directories(target / "holiday-photos");

  std::vector<fs::path> made;
  for (int k = 0; k < 3; ++k) {
    const CliResult backup = RunCliIn(dir, {"backup", target.string(), "--keep", "2"});
    ASSERT_EQ(backup.Code, 0) << backup.Err;
    const size_t at = backup.Out.find("backup in ");
    ASSERT_NE(at, std::string::npos) << backup.Out;
    // The path is the rest of the "backup in " line; 10 is that prefix's length.
    made.emplace_back(backup.Out.substr(at + 10, backup.Out.find('\n', at) - at - 10));
  }
  // Every file of the newest backup, the journal included, equals the directory's file byte for
  // byte.
  for (const char* name :
       {"USERS.BBS", "WUSERS.BBS", "LASTREAD.BBS", "NAMEIDX.BBS", "SYSINFO.BBS", kJournalName}) {
    std::ifstream in(made.back() / name, std::ios::binary);
    const std::vector<uint8_t> copy((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(copy, dir.Read(name)) << name;
  }
  // Three backups with --keep 2 remove only the first one made.
  EXPECT_FALSE(fs::exists(made[0])) << "the oldest own backup beyond two is removed";
  EXPECT_TRUE(fs::exists(made[1]));
  EXPECT_TRUE(fs::exists(target / "vuvivuda-backup-19990101-000000"));
  EXPECT_TRUE(fs::exists(target / "holiday-photos"));
}

}  // namespace
}  // namespace vuvi::test
