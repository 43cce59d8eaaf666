// vuvivuda list and show on small user files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/bbs_fixture.h"
#include "unit/cli/cli_harness.h"

namespace vuvi::test {
namespace {

// Four users: 0 active, 1 with a name and city in the DOS code page, 2 deleted, 3 with quotes in
// its name and a LastDate that is no date.
class ListShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.AddUser("Anna Virtanen", true, "Helsinki");
    files.AddUser("J\x81rg M\x81ller", true, "M\x81nchen");  // Jürg Müller, München
    files.AddUser("Gone Guy", false, "Oulu, Finland");
    // User 2 is deleted, so plain list leaves it out and --deleted shows it alone.
    files.Users[2].SetAttrib(attrib::kDeleted | attrib::kAnsiGraphics);
    files.AddUser("Quote \"Q\" Man", false, "Turku");
    files.Extras[1].SetAlias("Byte Rider");
    // Flag set 0 as 0x05 sets bits 0 and 2, shown by show as "A X-X-----".
    files.Users[1].SetFlags(0, 0x05);
    // "12-31-99" is month, day, year and comes out as 1999-12-31.
    files.Users[1].SetLastDate("12-31-99");
    // Month 13 makes this no date: tables show the stored text and JSON gives null.
    files.Users[3].SetLastDate("13-45-92");
    files.WriteTo(dir);
  }
  TempDir dir;
  BbsFiles files;
};

TEST_F(ListShowTest, ListSelectsActiveDeletedOrAll) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> records;
  } cases[] = {{{"list"}, {"0", "1", "3"}},
               {{"list", "--deleted"}, {"2"}},
               {{"list", "--all"}, {"0", "1", "2", "3"}}};
  for (const Case& c : cases) {
    const CliResult result = RunCliIn(dir, c.args);
    ASSERT_EQ(result.Code, 0) << result.Err;
    const auto lines = Lines(result.Out);
    // One header line, then one line per record, each starting with its record number.
    ASSERT_EQ(lines.size(), c.records.size() + 1) << result.Out;
    EXPECT_EQ(lines[0].substr(0, 6), "Record");
    for (size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_EQ(lines[i + 1].substr(0, lines[i + 1].find(' ')), c.records[i]) << lines[i + 1];
    }
  }
}

// Past record 65,535 no record number reaches a user: list and export say so instead of
// stopping there without a word.
TEST_F(ListShowTest, ListAndExportWarnWhenUsersLieBeyondTheLastRecordNumber) {
  auto users = dir.Read("USERS.BBS");
  // The file grows to 70000 records of zero bytes; the warning goes to stderr while the exit stays
  // 0.
  users.resize(uint64_t{70000} * UserRecord::kSize);
  dir.Write("USERS.BBS", users);
  const std::string warning =
      "vuvivuda: warning: USERS.BBS holds 70000 records; only the first 65,535 can be reached\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", "--all"}, std::vector<std::string>{"export"}}) {
    const CliResult result = RunCliIn(dir, args);
    EXPECT_EQ(result.Code, 0) << args[0] << ": " << result.Err;
    EXPECT_EQ(result.Err, warning) << args[0];
  }
  // Exactly 65,535 records can all be reached, so no warning.
  users.resize(uint64_t{65535} * UserRecord::kSize);
  dir.Write("USERS.BBS", users);
  EXPECT_EQ(RunCliIn(dir, {"list", "--all"}).Err, "");
}

TEST_F(ListShowTest, ListTableIsUtf8AndFitsTheTerminalOnlyWhenThereIsOne) {
  const CliResult plain = RunCliIn(dir, {"list", "--all"});
  EXPECT_NE(plain.Out.find("J\u00fcrg M\u00fcller"), std::string::npos) << plain.Out;
  EXPECT_NE(plain.Out.find("Byte Rider"), std::string::npos);
  EXPECT_NE(plain.Out.find("1999-12-31"), std::string::npos);
  EXPECT_NE(plain.Out.find("13-45-92"), std::string::npos);  // not a date: shown as stored

  // The third argument gives a terminal 64 columns wide, and each line must stay below that; a
  // cell that is cut shows "~".
  const CliResult narrow = RunCliIn(dir, {"list", "--all"}, 64);
  for (const std::string& line : Lines(narrow.Out)) {
    size_t columns = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only lead bytes are counted.
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80;  // UTF-8 characters
    EXPECT_LE(columns, 63u) << line;
  }
  EXPECT_NE(narrow.Out.find("~"), std::string::npos);
}

TEST_F(ListShowTest, ListCsvQuotesAndJsonDecodes) {
  const CliResult csv = RunCliIn(dir, {"list", "--all", "--format", "csv"});
  const auto lines = Lines(csv.Out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Record,Name,Alias,City,Security,LastCall,Deleted");
  // A field with a comma is quoted and quotes inside are doubled; 1992-01-15 is the LastDate a
  // user gets when no other is set.
  EXPECT_EQ(lines[3], "2,Gone Guy,,\"Oulu, Finland\",10,1992-01-15,yes");
  EXPECT_EQ(lines[4], "3,\"Quote \"\"Q\"\" Man\",,Turku,10,13-45-92,no");
  // Rows end in LF alone, so that line tools see the last field as it is.
  EXPECT_EQ(csv.Out.find('\r'), std::string::npos);

  // Without --all the deleted user is left out, so index 2 is record 3, whose missing alias and
  // bad date are null.
  const CliResult json = RunCliIn(dir, {"list", "--format", "json"});
  const auto users = nlohmann::json::parse(json.Out);
  ASSERT_EQ(users.size(), 3u);
  EXPECT_EQ(users[1]["Name"], "J\u00fcrg M\u00fcller");
  EXPECT_EQ(users[1]["Alias"], "Byte Rider");
  EXPECT_EQ(users[1]["LastCall"], "1999-12-31");
  EXPECT_TRUE(users[2]["Alias"].is_null());
  EXPECT_TRUE(users[2]["LastCall"].is_null());
  EXPECT_EQ(users[2]["Deleted"], false);
}

TEST_F(ListShowTest, ShowFindsByNumberOrNameWithTheEditorsCaseFolding) {
  // The name is stored with 0x81 and asked for as UTF-8, upper or lower case, and each form finds
  // record 1.
  for (const std::string user : {"1", "J\u00dcRG M\u00dcLLER", "j\u00fcrg m\u00fcller"}) {
    const CliResult result = RunCliIn(dir, {"show", user});
    ASSERT_EQ(result.Code, 0) << user << result.Err;
    EXPECT_NE(result.Out.find("User 1 (USERS.BBS)"), std::string::npos) << user;
  }
  const CliResult text = RunCliIn(dir, {"show", "1"});
  EXPECT_NE(text.Out.find("LastDate          1999-12-31\n"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("Flags             A X-X----- B -------- C -------- D --------"),
            std::string::npos);
  EXPECT_NE(text.Out.find("Alias             Byte Rider"), std::string::npos);
  EXPECT_NE(text.Out.find("Extra record: record 1\n"), std::string::npos);

  // A record past the last one, a name nobody has and a negative number all end with 1 and the
  // same message.
  for (const std::string user : {"4", "Nobody", "-1"}) {
    const CliResult missing = RunCliIn(dir, {"show", user});
    EXPECT_EQ(missing.Code, 1) << user;
    EXPECT_EQ(missing.Err, "vuvivuda: show " + user + ": no such user\n");
  }
}

TEST_F(ListShowTest, ShowJsonHasIsoDatesAttributeNamesAndNoExtraWhenThereIsNone) {
  const auto shown = nlohmann::json::parse(RunCliIn(dir, {"show", "0", "--format", "json"}).Out);
  EXPECT_EQ(shown["User"]["Name"], "Anna Virtanen");
  EXPECT_EQ(shown["ExtraRecord"], 0);
  // The colours and BirthDate are what AddUser gives each extra record.
  EXPECT_EQ(shown["Extra"]["Colors"], nlohmann::json({11, 14, 10, 13, 3, 14, 14, 10, 9, 3}));
  EXPECT_EQ(shown["IsoDates"]["LastDate"], "1992-01-15");
  EXPECT_EQ(shown["IsoDates"]["Extra.BirthDate"], "1960-05-17");

  const auto gone = nlohmann::json::parse(RunCliIn(dir, {"show", "2", "--format", "json"}).Out);
  EXPECT_EQ(gone["User"]["Attrib"], nlohmann::json({"Deleted", "AnsiGraphics"}));
  // User 2 was added with false as AddUser's second argument and has no extra record, so no Extra
  // object is shown.
  EXPECT_FALSE(gone.contains("Extra"));
  const auto bad = nlohmann::json::parse(RunCliIn(dir, {"show", "3", "--format", "json"}).Out);
  EXPECT_TRUE(bad["IsoDates"]["LastDate"].is_null());
}

// A wrong --format is a usage error, exit 2 with the command's name in the message; a missing
// USERS.BBS is exit 2 with its full path.
TEST_F(ListShowTest, UsageErrorsAndMissingFiles) {
  const CliResult wrongFormat = RunCliIn(dir, {"list", "--format", "xml"});
  EXPECT_EQ(wrongFormat.Code, 2);
  EXPECT_EQ(wrongFormat.Err.rfind("vuvivuda: list: ", 0), 0u) << wrongFormat.Err;

  const CliResult help = RunCliIn(dir, {"check", "--help"});
  EXPECT_EQ(help.Code, 0);
  EXPECT_NE(help.Out.find("--fix"), std::string::npos);
  EXPECT_NE(help.Out.find("Exit codes:"), std::string::npos);

  TempDir empty;
  const CliResult missing = RunCliIn(empty, {"list"});
  EXPECT_EQ(missing.Code, 2);
  EXPECT_EQ(missing.Err, "vuvivuda: " + empty.File("USERS.BBS") + ": no such file\n");
}

}  // namespace
}  // namespace vuvi::test
