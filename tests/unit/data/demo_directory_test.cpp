/*
 * Tests MakeDemoDirectory, which fills a directory with user, extra-user, last-read, name-index,
 * system, message and configuration files plus CRLF text lists and answers. The fixture creates
 * the demo in a nested subdirectory that does not exist yet. It then cuts USERS.BBS and WUSERS.BBS
 * into record vectors that the tests cross-check: links between user and extra records, variety in
 * the fields, companion files in step with the users, repeatability, and refusal when user files
 * are already present.
 */
#include "data/demo_directory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/extra_user_record.h"
#include "data/name_index.h"
#include "data/system_files.h"
#include "data/user_record.h"
#include "input/calendar.h"
#include "input/value_format.h"
#include "unit/data/temp_dir.h"

namespace vuvi {
namespace {

using testing::ScratchDir;

// Cuts a file's bytes into fixed-size records. A length that is not a multiple of kSize fails the
// test, and the remainder is dropped.
template <typename Record>
std::vector<Record> Records(const std::vector<uint8_t>& bytes) {
  EXPECT_EQ(bytes.size() % Record::kSize, 0u);
  std::vector<Record> records(bytes.size() / Record::kSize);
  for (size_t i = 0; i < records.size(); ++i) {
    std::copy_n(bytes.begin() + i * Record::kSize, Record::kSize, records[i].Bytes.begin());
  }
  return records;
}

// Splits on CRLF and requires the text to end with one. Text after the last CRLF fails the check,
// and a bare LF stays inside its line.
std::vector<std::string> CrLfLines(const std::vector<uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size());
  return lines;
}

// Dates are stored as MM-DD-YY. ValidDate gets day, month, year, so "02-29-92" is passed as 29, 2,
// 92. A part that cannot be read as a number becomes 0.
bool ValidStoredDate(const std::string& date) {
  return date.size() == 8 && date[2] == '-' && date[5] == '-' &&
         ValidDate(ReadNumber(date.substr(3, 2)).value_or(0),
                   ReadNumber(date.substr(0, 2)).value_or(0),
                   ReadNumber(date.substr(6, 2)).value_or(0));
}

class DemoDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string message;
    // A zero return is success. A message is expected on success too.
    ASSERT_EQ(MakeDemoDirectory(root.Path() + "bbs/demo", message), 0) << message;
    EXPECT_FALSE(message.empty());
    users = Records<UserRecord>(File("USERS.BBS"));
    extras = Records<ExtraUserRecord>(File("WUSERS.BBS"));
  }
  // The demo lies in a subdirectory that did not exist before.
  std::string Dir() const { return root.Path() + "bbs/demo/"; }
  std::vector<uint8_t> File(const std::string& name) const { return root.Read("bbs/demo/" + name); }

  ScratchDir root;
  std::vector<UserRecord> users;
  std::vector<ExtraUserRecord> extras;
};

TEST_F(DemoDirectoryTest, UsersAndExtraRecordsAreLinkedBothWays) {
  ASSERT_EQ(users.size(), static_cast<size_t>(kDemoUserCount));
  ASSERT_GE(users.size(), 60u);

  std::set<int> linkedExtras;
  int withoutExtra = 0;
  int deleted = 0;
  for (size_t i = 0; i < users.size(); ++i) {
    const UserRecord& user = users[i];
    if (user.HasAttrib(attrib::kDeleted)) ++deleted;
    // -1 means no extra record. Any other index must point to an extra record that names this
    // user's index and has the same name, and no two users may share one.
    if (user.ExtraIndex() == -1) {
      ++withoutExtra;
      continue;
    }
    ASSERT_GE(user.ExtraIndex(), 0) << i;
    ASSERT_LT(static_cast<size_t>(user.ExtraIndex()), extras.size()) << i;
    const ExtraUserRecord& extra = extras[user.ExtraIndex()];
    EXPECT_EQ(extra.UserIndex(), static_cast<int16_t>(i));
    EXPECT_EQ(extra.Name(), user.Name());
    EXPECT_TRUE(linkedExtras.insert(user.ExtraIndex()).second) << "shared extra record";
  }
  // Together with the distinct-index check, equal counts make the links a one-to-one pairing.
  EXPECT_EQ(linkedExtras.size(), extras.size()) << "every extra record has its user";
  EXPECT_GE(withoutExtra, 3);
  EXPECT_EQ(deleted, 1);

  int outOfOrder = 0;
  // Counts extra records stored at a position other than their user's, so the index is really
  // followed rather than assumed equal to the position.
  for (size_t k = 0; k < extras.size(); ++k) outOfOrder += extras[k].UserIndex() != int16_t(k);
  EXPECT_GT(outOfOrder, 5) << "some extra records lie elsewhere than their users";
}

TEST_F(DemoDirectoryTest, NamesAreVariedAndUseTheNordicLetters) {
  std::set<std::string> names;
  std::string allNames;
  for (const UserRecord& user : users) {
    EXPECT_FALSE(user.Name().empty());
    // Names are compared upper-cased, so two names that differ only in case count as duplicates.
    names.insert(UpperCase(user.Name()));
    allNames += user.Name();
    EXPECT_TRUE(ValidStoredDate(user.LastDate())) << user.LastDate();
    EXPECT_EQ(user.LastTime(), NormalizeTime(user.LastTime()));
  }
  EXPECT_EQ(names.size(), users.size()) << "names are unique, also upper-cased";
  // Each of these eight bytes must occur in some name.
  for (char letter : std::string("\x84\x94\x86\x81\x8E\x99\x8F\x9A")) {
    EXPECT_NE(allNames.find(letter), std::string::npos) << int(uint8_t(letter));
  }
}

TEST_F(DemoDirectoryTest, ExtraRecordsVaryInTheFieldsTheEditorShows) {
  int unsetColors = 0, female = 0, emptyAlias = 0, noProtocol = 0, expired = 0, future = 0;
  for (const ExtraUserRecord& extra : extras) {
    auto colors = extra.Colors();
    // All-zero colours count as unset. Otherwise every colour must lie between 1 and 15.
    bool allZero = std::all_of(colors.begin(), colors.end(), [](uint8_t c) { return c == 0; });
    unsetColors += allZero;
    if (!allZero) {
      for (uint8_t c : colors) EXPECT_TRUE(c >= 1 && c <= 15);
    }
    female += extra.HasAttrib2(attrib2::kFemale);
    emptyAlias += extra.Alias().empty();
    noProtocol += extra.DefaultProtocol() == 0;
    EXPECT_TRUE(ValidStoredDate(extra.BirthDate())) << extra.BirthDate();
    EXPECT_TRUE(ValidStoredDate(extra.FirstDate())) << extra.FirstDate();
    std::string expire = extra.ExpireDate();
    // Two-digit years are compared with 92, so expiry dates both below and above it must occur.
    if (ValidStoredDate(expire)) {
      int year = ReadNumber(expire.substr(6, 2)).value_or(0);
      expired += year < 92;
      future += year > 92;
    }
  }
  EXPECT_GT(unsetColors, 0);
  EXPECT_GT(female, 0);
  EXPECT_LT(female, static_cast<int>(extras.size()));
  EXPECT_GT(emptyAlias, 0);
  EXPECT_GT(noProtocol, 0);
  EXPECT_GT(expired, 0);
  EXPECT_GT(future, 0);
}

TEST_F(DemoDirectoryTest, CompanionFilesAreInStep) {
  std::vector<uint8_t> lastRead = File("LASTREAD.BBS");
  // One zero-filled last-read record per user.
  EXPECT_EQ(lastRead.size(), users.size() * LastReadRecord::kSize);
  EXPECT_TRUE(std::all_of(lastRead.begin(), lastRead.end(), [](uint8_t b) { return b == 0; }));

  std::vector<NameIndexEntry> index = Records<NameIndexEntry>(File("NAMEIDX.BBS"));
  ASSERT_EQ(index.size(), users.size());
  for (size_t i = 0; i < users.size(); ++i) {
    const UserRecord& user = users[i];
    // The index runs parallel to USERS.BBS. A user without an extra record is indexed with its
    // name as the alias.
    std::string alias = user.ExtraIndex() >= 0 ? extras[user.ExtraIndex()].Alias() : user.Name();
    EXPECT_EQ(index[i].NameCrc(), NameCrc(user.Name())) << i;
    EXPECT_EQ(index[i].AliasCrc(), NameCrc(alias)) << i;
    EXPECT_EQ(index[i].IndexSpare(), 0);
  }

  SystemInfo sys;
  ReadSystemInfo(Dir(), sys);
  EXPECT_GT(sys.TotalCalls(), 0);
  EXPECT_FALSE(sys.LastCaller().empty());
  MessageInfo msg;
  ReadMessageInfo(Dir(), msg);
  EXPECT_LE(msg.LowMsg(), msg.HighMsg());
  EXPECT_GT(msg.TotalMsgs(), 0);

  MainConfig config;
  ASSERT_TRUE(ReadMainConfig(Dir(), config));
  EXPECT_EQ(config.NewUserSecurity(), 10);
  ExtraConfig wconfig;
  ASSERT_TRUE(ReadExtraConfig(Dir(), wconfig));
  EXPECT_EQ(wconfig.AccessPassword(), "");
  for (uint8_t c : wconfig.DefaultColors()) EXPECT_TRUE(c >= 1 && c <= 15);
}

TEST_F(DemoDirectoryTest, NameListsAndAnswersAreCrLfText) {
  EXPECT_GE(CrLfLines(File("TRASHCAN.CTL")).size(), 3u);
  std::vector<std::string> vip = CrLfLines(File("VIP.CTL"));
  ASSERT_FALSE(vip.empty());
  EXPECT_EQ(vip[0], users[0].Name());

  std::vector<std::string> answers = CrLfLines(File("NEWUSER.ASW"));
  int headers = 0;
  for (const std::string& line : answers) {
    // Lines without both markers are answer text and are skipped.
    if (line.find("** ") == std::string::npos || line.find(" answered on ") == std::string::npos)
      continue;
    ++headers;
    // "** <name> answered on MM-DD-YY at HH:MM"
    ASSERT_GT(line.size(), 17u);
    // The last 17 characters are "MM-DD-YY at HH:MM": 8 for the date, 4 for " at ", 5 for the
    // time.
    std::string when = line.substr(line.size() - 17);
    EXPECT_TRUE(ValidStoredDate(when.substr(0, 8))) << line;
    EXPECT_EQ(when.substr(8, 4), " at ") << line;
    EXPECT_EQ(NormalizeTime(when.substr(12)), when.substr(12)) << line;
    // The header must name a demo user exactly.
    bool namesAUser = std::any_of(users.begin(), users.end(), [&](const UserRecord& u) {
      return line == "** " + u.Name() + " answered on " + when;
    });
    EXPECT_TRUE(namesAUser) << line;
  }
  EXPECT_GE(headers, 3);
}

// A second demo, made directly at the ScratchDir's path, must match the first file for file: 11
// files in all.
TEST_F(DemoDirectoryTest, IsTheSameEveryTime) {
  ScratchDir second;
  std::string message;
  ASSERT_EQ(MakeDemoDirectory(second.Path(), message), 0) << message;
  for (const std::string& name : second.Names()) {
    EXPECT_EQ(second.Read(name), File(name)) << name;
  }
  EXPECT_EQ(second.Names().size(), 11u);
}

TEST(DemoDirectoryRefusalTest, ExistingFilesAreLeftAsTheyWere) {
  // A user or list file already present, in any letter case, makes creation fail. Nothing is
  // added, and the file keeps its bytes.
  for (const char* present : {"users.bbs", "USERS.BBS", "NameIdx.Bbs", "vip.ctl"}) {
    SCOPED_TRACE(present);
    ScratchDir dir;
    dir.Write(present, {1, 2, 3});
    dir.Write("OTHER.TXT", {4});
    std::string message;
    EXPECT_NE(MakeDemoDirectory(dir.Path(), message), 0);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(dir.Names(), (std::set<std::string>{present, "OTHER.TXT"}));
    EXPECT_EQ(dir.Read(present), (std::vector<uint8_t>{1, 2, 3}));
  }

  ScratchDir dir;
  dir.Write("plain", {1});
  std::string message;
  // A plain file, a path below a file, and the empty path are all refused, and nothing appears
  // beside the file.
  EXPECT_NE(MakeDemoDirectory(dir.File("plain"), message), 0);
  EXPECT_NE(MakeDemoDirectory(dir.File("plain/sub"), message), 0);
  EXPECT_NE(MakeDemoDirectory("", message), 0);
  EXPECT_EQ(dir.Names(), std::set<std::string>{"plain"});
}

}  // namespace
}  // namespace vuvi
