// F6: a new user appended to the three user files, then edit mode on it; the partial-record
// warning and failed appends, on F6 and at start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/system_files.h"
#include "platform/errors.h"
#include "platform/record_file.h"
#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// The values expected when there is no CONFIG.BBS or WCONFIG.BBS. The config cases overwrite them
// field by field.
struct Defaults {
  uint16_t security = 5;
  int16_t credit = 0;
  std::array<uint8_t, 4> flags{};
  std::array<uint8_t, 10> colors = kFallbackDefaultColors;
  std::string password = "Tinkerly";
};

// The records a new user gets at 09:05 on 3 February 1992 (the harness clock).
UserRecord ExpectedUser(const Defaults& d, int16_t extraIndex) {
  // Built field by field so that the whole record is compared byte for byte. The time and date
  // come from the harness clock.
  UserRecord user;
  user.SetName("New User");
  user.SetPassword(d.password);
  user.SetCity("Unknown");
  user.SetDataPhone("None");
  user.SetHomePhone("None");
  user.SetScreenLength(24);
  user.SetSecurity(d.security);
  user.SetCredit(d.credit);
  for (int set = 0; set < 4; ++set) user.SetFlags(set, d.flags[set]);
  user.SetSpare152(255);
  user.SetLastTime("09:05");
  user.SetLastDate("02-03-92");
  // The index of the matching record in WUSERS.BBS.
  user.SetExtraIndex(extraIndex);
  return user;
}

// The extra record. userIndex points back to the new user's place in USERS.BBS.
ExtraUserRecord ExpectedExtra(const Defaults& d, int16_t userIndex) {
  ExtraUserRecord extra;
  extra.SetName("New User");
  extra.SetBirthDate("00.00.00");
  extra.SetFirstTime("09:05");
  extra.SetFirstDate("02-03-92");
  extra.SetComment("Not yet commented");
  extra.SetUserIndex(userIndex);
  extra.SetColors(d.colors);
  return extra;
}

template <typename Record>
std::vector<uint8_t> Appended(std::vector<uint8_t> before, const Record& record) {
  // New users are appended, so the expected file is the old bytes followed by one record.
  before.insert(before.end(), record.Bytes.begin(), record.Bytes.end());
  return before;
}

struct Snapshot {
  // Taken before the harness exists, so it holds the files exactly as written.
  explicit Snapshot(const TempDir& dir)
      : users(dir.Read("USERS.BBS")),
        extras(dir.Read("WUSERS.BBS")),
        lastRead(dir.Read("LASTREAD.BBS")) {}
  std::vector<uint8_t> users, extras, lastRead;
};

void ExpectUnchanged(const TempDir& dir, const Snapshot& before, const std::string& what) {
  EXPECT_EQ(dir.Read("USERS.BBS"), before.users) << what;
  EXPECT_EQ(dir.Read("WUSERS.BBS"), before.extras) << what;
  EXPECT_EQ(dir.Read("LASTREAD.BBS"), before.lastRead) << what;
}

// Ten users, the first seven with extra records; LASTREAD.BBS with lastReadRecords records.
void WriteTenUsers(const TempDir& dir, size_t lastReadRecords) {
  BbsFiles files;
  // i < 7 gives extra records to users 0 to 6, so the next extra record index is 7.
  for (int i = 0; i < 10; ++i) files.AddUser("User " + std::to_string(i), i < 7);
  // A count of 10 matches the ten users; 9 leaves LASTREAD.BBS one record short.
  files.LastReadCount = lastReadRecords;
  files.WriteTo(dir);
}

TEST(NewUserTest, F6AppendsToEachFileInStepAndOpensEditModeOnTheNewUser) {
  struct Case {
    size_t lastRead;
    bool configs;
    const char* password;  // nullptr: the session's default
  } cases[] = {
      {10, false, nullptr},
      {9, false, nullptr},
      {10, true, "Opensesame"},
      {9, true, nullptr},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::to_string(c.lastRead) + (c.configs ? " with configs" : " without configs");
    TempDir dir;
    WriteTenUsers(dir, c.lastRead);
    Defaults expected;
    if (c.configs) {
      MainConfig config;
      config.SetNewUserSecurity(30);
      config.SetNewUserCredit(-7);
      config.SetNewUserFlags({0x81, 0, 0xFF, 0x10});
      // The config records are written as their raw bytes.
      dir.Write("CONFIG.BBS", std::vector<uint8_t>(config.Bytes.begin(), config.Bytes.end()));
      ExtraConfig wconfig;
      wconfig.SetDefaultColors({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
      dir.Write("WCONFIG.BBS", std::vector<uint8_t>(wconfig.Bytes.begin(), wconfig.Bytes.end()));
      expected.security = 30;
      expected.credit = -7;
      expected.flags = {0x81, 0, 0xFF, 0x10};
      expected.colors = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    }
    if (c.password != nullptr) expected.password = c.password;
    const Snapshot before(dir);

    EditorHarness h(dir);
    // Set after the harness is built but before Run, so the new user gets this password.
    if (c.password != nullptr) h.session.settings.NewUserPassword = c.password;
    std::string title, name;
    uint16_t help = 0;
    int field = 0;
    uint8_t bar = 0;
    // F6 and 'y' add the user. The screen is then read in edit mode: the record counter, the name,
    // the help context, the field and the key bar.
    h.console.Key(key::F6).Key('y').Then([&] {
      title = h.Text(11, 1, 9);
      name = h.Text(16, 2, 8);
      help = h.session.screen.HelpContext;
      field = h.session.browse.CurrentField;
      bar = h.session.screen.LastKeyBar;
    });
    std::string shownAfter;
    // Esc and 'n' leave edit mode without saving. The counter still reads 10 of 11, showing that
    // the appended user stays.
    h.console.Key(key::Esc).Key('n').Then([&] { shownAfter = h.Text(11, 1, 9); });
    h.console.Key(key::F10);
    // The run starts at record "4"; the No test shows that this reads "4/10".
    auto outcome = h.Run({"4"});
    ASSERT_TRUE(outcome.has_value()) << what;
    EXPECT_EQ(outcome->ExitCode, 0);
    EXPECT_EQ(title, "   10/11 ") << what;
    EXPECT_EQ(name, "New User");
    EXPECT_EQ(help, 3);
    EXPECT_EQ(field, 1);
    EXPECT_EQ(bar, 5);
    EXPECT_EQ(shownAfter, "   10/11 ") << "the new user stays after No in edit mode";

    // The new user is index 10, the eleventh user, and its extra record is index 7, after the
    // seven existing ones.
    EXPECT_EQ(dir.Read("USERS.BBS"), Appended(before.users, ExpectedUser(expected, 7))) << what;
    EXPECT_EQ(dir.Read("WUSERS.BBS"), Appended(before.extras, ExpectedExtra(expected, 10))) << what;
    // LASTREAD.BBS gains a record only when it had one per user; the nine-record file is left as
    // it was.
    if (c.lastRead == 10) {
      EXPECT_EQ(dir.Read("LASTREAD.BBS"), Appended(before.lastRead, LastReadRecord{})) << what;
    } else {
      EXPECT_EQ(dir.Read("LASTREAD.BBS"), before.lastRead) << what;
    }
  }
}

TEST(NewUserTest, NoOrEscToAddUserChangesNothing) {
  for (uint16_t answer : {uint16_t{'n'}, uint16_t{'N'}, key::Esc}) {
    TempDir dir;
    WriteTenUsers(dir, 10);
    const Snapshot before(dir);
    EditorHarness h(dir);
    std::string title;
    uint16_t help = 0;
    // The help context is recorded while the add question is showing.
    h.console.Key(key::F6).Then([&] { help = h.session.screen.HelpContext; });
    h.console.Key(answer).Then([&] { title = h.Text(11, 1, 9); }).Key(key::F10);
    ASSERT_TRUE(h.Run({"4"}).has_value());
    EXPECT_EQ(help, 59);
    // The counter still shows record 4 of 10, and RecordCount confirms that no user was added.
    EXPECT_EQ(title, "    4/10 ") << answer;
    EXPECT_EQ(h.session.browse.RecordCount, 10);
    ExpectUnchanged(dir, before, "answer " + std::to_string(answer));
  }
}

// USERS.BBS ending in part of a record: the new user would be written over those bytes, so the
// sysop is asked first; anything but y leaves the files alone.
TEST(NewUserTest, PartialLastRecordIsNamedAndOnlyYesWritesOverIt) {
  struct Case {
    bool atStartUp;  // USERS.BBS holds nothing but the partial record
    uint16_t answer;
    bool added;
  } cases[] = {
      {false, 'y', true},         {false, 'Y', true}, {false, 'n', false}, {false, key::Esc, false},
      {false, key::Enter, false}, {true, 'y', true},  {true, 'n', false},
  };
  for (const Case& c : cases) {
    const std::string what = (c.atStartUp ? "start-up, " : "F6, ") + std::to_string(c.answer);
    TempDir dir;
    BbsFiles files;
    if (!c.atStartUp) {
      // In the start-up cases, USERS.BBS holds only the partial bytes.
      for (int i = 0; i < 3; ++i) files.AddUser("User " + std::to_string(i));
    }
    files.WriteTo(dir);
    std::vector<uint8_t> users = dir.Read("USERS.BBS");
    // 100 bytes of 0xAB after the whole records make the partial record the message names.
    users.insert(users.end(), 100, 0xAB);
    dir.Write("USERS.BBS", users);
    const Snapshot before(dir);

    EditorHarness h(dir);
    std::vector<std::string> popup;
    uint16_t help = 0;
    // Only the F6 path sends F6; the 'y' that follows comes before the warning on both paths.
    if (!c.atStartUp) h.console.Key(key::F6);
    h.console.Key('y').Then([&] {
      for (int row = 4; row <= 7; ++row) popup.push_back(h.Text(11, row, 59));
      help = h.session.screen.HelpContext;
    });
    // Esc closes the help box only, so c.answer still answers the warning.
    h.console.Key(key::F1).Key(key::Esc);  // help on the way; its box takes the Esc
    h.console.Key(c.answer);
    // When the user was added, edit mode is open, and Esc with 'n' leaves it without saving.
    if (c.added) h.console.Key(key::Esc).Key('n');
    h.console.Key(key::F10);
    auto outcome = h.Run();
    ASSERT_TRUE(outcome.has_value()) << what;
    ASSERT_EQ(popup.size(), 4u);
    // Rows are 59 cells wide, so only the text before the padding is compared.
    EXPECT_EQ(popup[0].substr(0, 56), " USERS.BBS ends in 100 bytes that make no whole record. ")
        << what;
    EXPECT_EQ(popup[1].substr(0, 42), " The new user would be written over them. ");
    EXPECT_EQ(popup[3].substr(0, 34), " Add the user all the same (y/N)? ");
    EXPECT_EQ(help, 59);

    const size_t recordsBefore = c.atStartUp ? 0 : 3;
    if (c.added) {
      EXPECT_EQ(outcome->ExitCode, 0) << what;
      // The new record starts where the partial bytes began: the whole records are kept, the 100
      // bytes are written over, and the extra index equals recordsBefore. With 3 users that is
      // index 3 and 4 extra records.
      std::vector<uint8_t> expected(before.users.begin(),
                                    before.users.begin() + recordsBefore * UserRecord::kSize);
      Defaults d;
      expected = Appended(expected, ExpectedUser(d, static_cast<int16_t>(recordsBefore)));
      EXPECT_EQ(dir.Read("USERS.BBS"), expected) << what;
      EXPECT_EQ(dir.Read("WUSERS.BBS").size(), (recordsBefore + 1) * ExtraUserRecord::kSize);
    } else {
      ExpectUnchanged(dir, before, what);
      // Declining leaves every file as it was; the exit code differs between the start-up path and
      // the F6 path.
      EXPECT_EQ(outcome->ExitCode, c.atStartUp ? 1 : 0) << what;
    }
  }
}

// A failed append ends the run with the run-time error of the write; the new user is not shown
// as added. LASTREAD.BBS is in step (and so written) only at start-up here.
TEST(NewUserTest, FailedAppendEndsWithTheRunTimeError) {
  // Every write to /dev/full fails, and that failure is what this test needs.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* file;
    bool atStartUp;
  } cases[] = {{"USERS.BBS", false}, {"WUSERS.BBS", false}, {"LASTREAD.BBS", true}};
  for (const Case& c : cases) {
    TempDir dir;
    BbsFiles files;
    if (!c.atStartUp) files.AddUser("Someone");
    files.WriteTo(dir);
    const Snapshot before(dir);
    EditorHarness h(dir);
    if (!c.atStartUp) h.console.Key(key::F6);
    // The swap happens at the first script step, before the 'y' that causes the appends, so the
    // chosen file's writes go to /dev/full.
    h.console.Then([&] {
      const std::string file = c.file;
      RecordFile full;
      ASSERT_TRUE(full.Open("/dev/full", 1));
      if (file == "USERS.BBS") h.session.store.UsersFile = std::move(full);
      if (file == "WUSERS.BBS") h.session.store.ExtraFile = std::move(full);
      if (file == "LASTREAD.BBS") h.session.store.LastReadFile = std::move(full);
    });
    // Esc, 'n' and F10 are used only if edit mode opens. ScriptEmpty being false shows that they
    // were never read.
    h.console.Key('y').Key(key::Esc).Key('n').Key(key::F10);
    auto outcome = h.Run();
    ASSERT_TRUE(outcome.has_value()) << c.file;
    EXPECT_EQ(outcome->ExitCode, kErrDiskWrite) << c.file;
    // The single leave line must name the failed path and contain "101".
    ASSERT_EQ(outcome->LeaveLines.size(), 1u);
    EXPECT_NE(outcome->LeaveLines[0].find("101"), std::string::npos);
    EXPECT_NE(outcome->LeaveLines[0].find("/dev/full"), std::string::npos);
    EXPECT_FALSE(h.console.ScriptEmpty()) << "edit mode was not opened";
    // The files after the failed one in the order of appends are untouched.
    if (std::string(c.file) == "USERS.BBS") {
      EXPECT_EQ(dir.Read("USERS.BBS"), before.users);
      EXPECT_EQ(dir.Read("WUSERS.BBS"), before.extras);
    }
    // LASTREAD.BBS never changes here: in the F6 cases it is not appended, and in the start-up
    // case its append is the one that fails.
    EXPECT_EQ(dir.Read("LASTREAD.BBS"), before.lastRead) << c.file;
  }
}

}  // namespace
}  // namespace vuvi::test
