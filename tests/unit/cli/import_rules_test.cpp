// vuvivuda import keeps the rules the editor keeps: a rename reaches the extra record and the
// name index, the link fields only ever make links that hold, extra records change only
// through a holding link, and every value outside its field's range is refused by name.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "data/name_index.h"
#include "data/record_layout.h"
#include "support/bbs_fixture.h"
#include "unit/cli/cli_harness.h"

namespace vuvi::test {
namespace {

const char* const kNames[] = {"Alpha",   "Bravo", "Charlie", "Delta", "Echo",
                              "Foxtrot", "Golf",  "Hotel",   "India"};

void WriteNameIndex(const TempDir& dir, const BbsFiles& files) {
  std::vector<uint8_t> index;
  for (const UserRecord& user : files.Users) {
    const int16_t link = user.ExtraIndex();
    const ExtraUserRecord extra =
        link >= 0 ? files.Extras[static_cast<size_t>(link)] : ExtraUserRecord{};
    const NameIndexEntry entry = MakeNameIndexEntry(user, extra);
    index.insert(index.end(), entry.Bytes.begin(), entry.Bytes.end());
  }
  dir.Write("NAMEIDX.BBS", index);
}

// Nine users, each with its extra record and a link that holds, and the name index to match.
BbsFiles NineLinkedUsers() {
  BbsFiles files;
  for (const char* name : kNames) files.AddUser(name);
  return files;
}

std::string WriteJson(const TempDir& work, const std::string& text) {
  const std::string path = work.File("users.json");
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(ImportRulesTest, ARenameReachesTheExtraRecordAndTheNameIndex) {
  TempDir dir, work;
  const BbsFiles files = NineLinkedUsers();
  files.WriteTo(dir);
  WriteNameIndex(dir, files);
  const std::string path =
      WriteJson(work, R"({"Users":[{"Record":2,"User":{"Name":"Jorgen Smythe"}}]})");

  const CliResult imported = RunCliIn(dir, {"import", path, "--apply"});
  ASSERT_EQ(imported.Code, 0) << imported.Err;
  const UserRecord user = UserAt(dir, 2);
  const ExtraUserRecord extra = ExtraAt(dir, 2);
  EXPECT_EQ(user.Name(), "Jorgen Smythe");
  EXPECT_EQ(extra.Name(), "Jorgen Smythe");
  EXPECT_EQ(user.ExtraIndex(), 2);
  EXPECT_EQ(extra.UserIndex(), 2);
  const std::vector<uint8_t> index = dir.Read("NAMEIDX.BBS");
  const NameIndexEntry expected = MakeNameIndexEntry(user, extra);
  EXPECT_TRUE(std::equal(expected.Bytes.begin(), expected.Bytes.end(),
                         index.begin() + 2 * NameIndexEntry::kSize));
  // The other users' records are as they were.
  EXPECT_EQ(ExtraAt(dir, 1).Bytes, files.Extras[1].Bytes);
  EXPECT_EQ(UserAt(dir, 3).Bytes, files.Users[3].Bytes);

  const CliResult checked = RunCliIn(dir, {"check"});
  EXPECT_EQ(checked.Code, 0) << checked.Out;
  EXPECT_EQ(checked.Out, "");
}

// One directory with every kind of link: user 2 holds its link, user 4's link does not hold
// (its extra record names user 6), and user 5 has none although extra record 5 is its own.
class ImportRulesTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files = NineLinkedUsers();
    files.Extras[4].SetUserIndex(6);
    files.Users[5].SetExtraIndex(-1);
    files.WriteTo(dir);
    WriteNameIndex(dir, files);
  }

  TempDir dir, work;
  BbsFiles files;
};

TEST_F(ImportRulesTableTest, EachValueTheEditorRefusesIsRefusedByNameAndNothingIsWritten) {
  struct Case {
    std::string entry;
    std::string message;
  } cases[] = {
      {R"({"Record":2,"User":{"ExtraIndex":500}})",
       "2 Charlie: ExtraIndex: 500 is not a record of WUSERS.BBS (9 records)"},
      {R"({"Record":2,"User":{"ExtraIndex":3}})",
       "2 Charlie: ExtraIndex: extra record 3 does not point back to this user with its name "
       "(UserIndex 3)"},
      {R"({"Record":2,"Extra":{"UserIndex":3}})",
       "2 Charlie: extra record 2: UserIndex: the link back to the user is not changed by import"},
      {R"({"Record":2,"User":{"Security":40000}})",
       "2 Charlie: Security: expects a whole number from 0 to 32500"},
      {R"({"Record":2,"Extra":{"DefaultProtocol":"?"}})",
       "2 Charlie: extra record 2: DefaultProtocol: expects one upper-case letter A to Z (or an "
       "empty text for none)"},
      {R"({"Record":2,"Extra":{"Colors":[0,0,0,0,0,0,0,0,0,0]}})",
       "2 Charlie: extra record 2: Colors: expects a list of 10 colour numbers from 1 to 15"},
      {R"({"Record":2,"Extra":{"Name":"Somebody"}})",
       "2 Charlie: extra record 2: Name: follows the user's Name (change the user's Name instead)"},
      {R"({"Record":4,"Extra":{"Alias":"Sneaky"}})",
       "4 Echo: the link to extra record 4 does not hold (check --fix mends it); nothing is "
       "written through it"},
      {R"({"Record":2,"User":{"ExtraIndex":-1}})",
       "2 Charlie: ExtraIndex: -1 would cut the user off from its extra record, whose link holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::string path = WriteJson(work, "{\"Users\":[" + c.entry + "]}");
    const auto before = Snapshot(dir);
    const CliResult result = RunCliIn(dir, {"import", path, "--apply"});
    EXPECT_EQ(result.Code, 1);
    EXPECT_NE(result.Err.find(c.message), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("refused; nothing was written"), std::string::npos) << result.Err;
    EXPECT_EQ(Snapshot(dir), before);
  }
}

TEST_F(ImportRulesTableTest, ALinkThatHoldsIsAccepted) {
  struct Case {
    const char* what;
    std::string entry;
    int user;
    int16_t linkAfter;
    // Findings of check that the change settles.
    std::vector<std::string> settled;
  } cases[] = {
      // User 5's own extra record names it with its name: the link holds, the record is no
      // orphan any more and the name index takes the alias.
      {"relink",
       R"({"Record":5,"User":{"ExtraIndex":5}})",
       5,
       5,
       {"USERS.BBS 5:", "WUSERS.BBS 5:", "NAMEIDX.BBS 5:"}},
      // User 4's link does not hold: taking it away is what the load's repair does too. (The
      // record it named, orphaned now, is one check --fix gives back to user 4 by its name, so
      // the name index entry is not settled yet.)
      {"remove a link that does not hold",
       R"({"Record":4,"User":{"ExtraIndex":-1}})",
       4,
       -1,
       {"USERS.BBS 4:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir fresh;
    files.WriteTo(fresh);
    WriteNameIndex(fresh, files);
    const std::string path = WriteJson(work, "{\"Users\":[" + c.entry + "]}");
    const CliResult result = RunCliIn(fresh, {"import", path, "--apply"});
    EXPECT_EQ(result.Code, 0) << result.Err;
    EXPECT_EQ(UserAt(fresh, c.user).ExtraIndex(), c.linkAfter);
    const CliResult checked = RunCliIn(fresh, {"check"});
    for (const std::string& line : Lines(checked.Out)) {
      for (const std::string& settled : c.settled) {
        EXPECT_NE(line.rfind(settled, 0), 0u) << line;
      }
    }
  }
}

// The command line knows exactly the fields of the record schema: export shows each of them,
// and import takes each of them back.
TEST(ImportRulesTest, ExportShowsExactlyTheSchemaFields) {
  TempDir dir;
  NineLinkedUsers().WriteTo(dir);
  const CliResult exported = RunCliIn(dir, {"export"});
  ASSERT_EQ(exported.Code, 0) << exported.Err;
  const nlohmann::json user = nlohmann::json::parse(exported.Out)["Users"][0];
  const struct {
    const char* object;
    std::span<const FieldSpan> layout;
  } records[] = {{"User", UserRecordLayout()}, {"Extra", ExtraRecordLayout()}};
  for (const auto& record : records) {
    SCOPED_TRACE(record.object);
    ASSERT_TRUE(user.contains(record.object));
    std::set<std::string> exportedKeys, schemaNames;
    for (const auto& [key, value] : user[record.object].items()) exportedKeys.insert(key);
    for (const FieldSpan& field : record.layout) schemaNames.insert(field.Name);
    EXPECT_EQ(exportedKeys, schemaNames);
  }
}

}  // namespace
}  // namespace vuvi::test

namespace vuvi::test {
namespace {

// Documents an export never holds: nesting deeper than an export's and keys given twice are
// refused with the line they stand on, and nothing is written.
TEST(ImportRulesTest, DeepNestingAndKeysGivenTwiceAreRefusedWithTheirLine) {
  const std::string deep = std::string(30000, '[') + std::string(30000, ']');
  struct Case {
    const char* what;
    std::string document;
    std::string refusal;
  } cases[] = {
      {"arrays in Users", "{\"Users\":\n[\n" + deep + "]}", "line 3: nested deeper than an export"},
      {"object in a flag set",
       "{\"Users\":[{\"Record\":1,\n\"User\":{\"Flags\":{\"A\":\n{\"x\":1}}}}]}",
       "line 3: nested deeper than an export"},
      {"Record twice", "{\"Users\":[{\"Record\":1,\n\"User\":{\"City\":\"Oulu\"},\n\"Record\":3}]}",
       "line 3: key \"Record\" given twice"},
      {"a field twice",
       "{\"Users\":[{\"Record\":1,\"User\":{\n\"City\":\"Oulu\",\n\"City\":\"Turku\"}}]}",
       "line 3: key \"City\" given twice"},
      {"a field twice after many",
       "{\"Users\":[{\"Record\":1,\"User\":{\"City\":\"Oulu\",\"Password\":\"x\",\"DataPhone\":"
       "\"\",\n"
       "\"HomePhone\":\"\",\"Credit\":0,\"Pending\":0,\"MsgsPosted\":0,\"HighMsgRead\":0,\n"
       "\"Security\":10,\"Calls\":0,\"Uploads\":0,\"Downloads\":0,\"UploadKb\":0,\n\"Pending\":3}}]"
       "}",
       "line 4: key \"Pending\" given twice"},
      {"Users twice", "{\"Users\":[],\n\"Users\":[]}", "line 2: key \"Users\" given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, work;
    NineLinkedUsers().WriteTo(dir);
    const auto before = Snapshot(dir);
    const CliResult result = RunCliIn(dir, {"import", WriteJson(work, c.document), "--apply"});
    EXPECT_EQ(result.Code, 1) << result.Err;
    EXPECT_NE(result.Err.find(c.refusal), std::string::npos) << result.Err;
    EXPECT_EQ(Snapshot(dir), before);
  }
}

// Entries are planned as they are read: a refusal in an entry names that entry's own line in a
// document of many, and entries before and after it are still checked.
TEST(ImportRulesTest, EachEntryOfAStreamedDocumentIsCheckedWithItsOwnLines) {
  TempDir dir, work;
  NineLinkedUsers().WriteTo(dir);
  std::string document = "{\"Users\":[\n";
  for (int n = 0; n < 9; ++n) {
    const std::string security = n == 4 || n == 7 ? "70000" : "50";
    document += std::string(n ? "," : "") + "{\"Record\":" + std::to_string(n) +
                ",\n\"User\":{\"Security\":" + security + "}}\n";
  }
  document += "]}\n";
  const CliResult result = RunCliIn(dir, {"import", WriteJson(work, document)});
  EXPECT_EQ(result.Code, 1);
  EXPECT_NE(result.Err.find("line 11: 4 Echo: Security"), std::string::npos) << result.Err;
  EXPECT_NE(result.Err.find("line 17: 7 "), std::string::npos) << result.Err;
}

}  // namespace
}  // namespace vuvi::test
