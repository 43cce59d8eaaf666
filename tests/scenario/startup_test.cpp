// Start-up: directories, configuration, user files, and the ways it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

TEST(StartupTest, MissingUserFilesAreCreatedAndAnEmptyFileOffersANewUser) {
  TempDir dir;
  EditorHarness h(dir);
  bool asked = false;
  h.console.Then([&] { asked = h.Text(21, 11, 34) == "      Add one user to userfiles ? "; });
  h.console.Key('n');
  auto outcome = h.Run();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(asked);
  EXPECT_EQ(outcome->ExitCode, 1);
  EXPECT_EQ(outcome->LeaveLines, std::vector<std::string>{"User files not found !"});
  for (const char* name : {"USERS.BBS", "WUSERS.BBS", "LASTREAD.BBS"}) {
    EXPECT_TRUE(dir.Exists(name)) << name;
    EXPECT_TRUE(dir.Read(name).empty()) << name;
  }
}

TEST(StartupTest, EscToTheNewUserQuestionAlsoEndsWithUserFilesNotFound) {
  TempDir dir;
  BbsFiles{}.WriteTo(dir);
  EditorHarness h(dir);
  h.console.Key(key::Esc);
  auto outcome = h.Run();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->ExitCode, 1);
  EXPECT_EQ(h.Attr(1, 1), 0x07);
}

TEST(StartupTest, ExistingLowerCaseFilesAreUsed) {
  TempDir dir;
  BbsFiles files;
  files.AddUser("Lower Case");
  files.WriteTo(dir);
  for (const char* name : {"USERS.BBS", "WUSERS.BBS", "LASTREAD.BBS"}) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    std::filesystem::rename(dir.File(name), dir.File(lower));
  }
  EditorHarness h(dir);
  std::string name;
  h.console.Then([&] { name = h.Text(16, 2, 10); }).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(name, "Lower Case");
  EXPECT_FALSE(dir.Exists("USERS.BBS"));
}

TEST(StartupTest, UserFileThatCannotBeCreatedEndsWithItsMessage) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("WUSERS.BBS"));  // a directory blocks the file
  BbsFiles files;
  files.AddUser("Someone", false);
  files.Extras.clear();
  std::vector<uint8_t> users(files.Users[0].Bytes.begin(), files.Users[0].Bytes.end());
  dir.Write("USERS.BBS", users);
  EditorHarness h(dir);
  auto outcome = h.Run();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->ExitCode, 0);
  ASSERT_FALSE(outcome->LeaveLines.empty());
  EXPECT_EQ(outcome->LeaveLines.back(), "Error! Can't create new WUSERS.BBS.");
  EXPECT_FALSE(dir.Exists("LASTREAD.BBS"));
}

TEST(StartupTest, ShortConfigurationFileIsARunTimeError) {
  for (const char* name : {"CONFIG.BBS", "WCONFIG.BBS"}) {
    TempDir dir;
    BbsFiles files;
    files.AddUser("Someone");
    files.WriteTo(dir);
    dir.Write(name, std::vector<uint8_t>(100, 0));
    EditorHarness h(dir);
    auto outcome = h.Run();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->ExitCode, 100) << name;
    ASSERT_EQ(outcome->LeaveLines.size(), 1u);
    EXPECT_NE(outcome->LeaveLines[0].find("100"), std::string::npos);
    EXPECT_NE(outcome->LeaveLines[0].find(name), std::string::npos);
  }
}

TEST(StartupTest, RecordCountIgnoresATrailingPartialRecord) {
  TempDir dir;
  BbsFiles files;
  for (int i = 0; i < 3; ++i) files.AddUser("User " + std::to_string(i));
  files.WriteTo(dir);
  auto users = dir.Read("USERS.BBS");
  users.insert(users.end(), 100, 0xAB);
  dir.Write("USERS.BBS", users);
  EditorHarness h(dir);
  std::string count;
  h.console.Then([&] { count = h.Text(16, 1, 3); }).Key(key::End).Key(key::Down).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(count, "/3 ");
  EXPECT_EQ(dir.Read("USERS.BBS"), users);
}

TEST(StartupTest, SystemDirectoryAndCurrentDirectoryAreKeptApart) {
  TempDir system, work;
  BbsFiles files;
  files.AddUser("Someone");
  files.WriteTo(system);
  // The system directory's CONFIG.BBS must not be used; the current directory has none.
  MainConfig config;
  config.SetNewUserSecurity(99);
  system.Write("CONFIG.BBS", std::vector<uint8_t>(config.Bytes.begin(), config.Bytes.end()));
  EditorHarness h(system);
  h.session.WorkDir = work.Path();
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(h.session.NewUserSecurity, 5);
  EXPECT_EQ(h.session.SystemDir, system.Path());
}

TEST(StartupTest, AccessPasswordUnlocksIgnoringCaseAndRefusesOtherwise) {
  struct Case {
    const char* typed;
    bool unlocks;
  } cases[] = {{"OPEN sesame", true}, {"open sesame", true}, {"open", false}, {"", false}};
  for (const Case& c : cases) {
    TempDir dir;
    BbsFiles files;
    files.AddUser("Someone");
    files.WriteTo(dir);
    ExtraConfig config;
    config.SetAccessPassword("Open Sesame");
    dir.Write("WCONFIG.BBS", std::vector<uint8_t>(config.Bytes.begin(), config.Bytes.end()));
    EditorHarness h(dir);
    std::string shown;
    h.console.Type(c.typed).Then([&] { shown = h.Text(40, 11, 15); }).Key(key::Enter).Key(key::F10);
    auto outcome = h.Run();
    ASSERT_TRUE(outcome.has_value()) << c.typed;
    EXPECT_EQ(shown,
              std::string(std::strlen(c.typed), '*') + std::string(15 - std::strlen(c.typed), ' '));
    if (c.unlocks) {
      EXPECT_EQ(outcome->LeaveLines.at(0), "Wrenlink User File Editor Version 1.17") << c.typed;
    } else {
      EXPECT_TRUE(outcome->LeaveLines.empty()) << c.typed;
      EXPECT_EQ(outcome->ExitCode, 0);
      EXPECT_GE(h.clock.TotalPausedMs(), 3000);
    }
  }
}

}  // namespace
}  // namespace vuvi::test
