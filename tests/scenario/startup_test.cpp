// Start-up: directories, configuration, user files, and the ways it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// With no files at all, start-up creates all three empty and then asks whether to add a user. The
// check queued first runs at that question.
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

TEST(StartupTest, YesToTheNewUserQuestionAppendsTheDefaultsAndOpensEditMode) {
  // LASTREAD.BBS is made with zero records, in step with the empty USERS.BBS, or with one record,
  // out of step with it.
  for (size_t lastReadRecords : {0u, 1u}) {
    TempDir dir;
    BbsFiles files;
    // Seven extras owned by a user 99 that does not exist occupy positions 0 to 6, so the new
    // user's extra must be appended at position 7.
    for (int i = 0; i < 7; ++i) files.Extras.push_back(MakeExtra("Old " + std::to_string(i), 99));
    files.LastReadCount = lastReadRecords;
    files.WriteTo(dir);
    // Filled with 0x55 rather than zeros, so a rewrite of an existing record would show.
    const std::vector<uint8_t> lastReadBefore(lastReadRecords * 400, 0x55);
    dir.Write("LASTREAD.BBS", lastReadBefore);
    MainConfig config;
    config.SetNewUserSecurity(20);
    config.SetNewUserCredit(-3);
    config.SetNewUserFlags({1, 2, 3, 4});
    dir.Write("CONFIG.BBS", std::vector<uint8_t>(config.Bytes.begin(), config.Bytes.end()));

    EditorHarness h(dir);
    std::string count;
    uint16_t help = 0;
    int field = 0;
    // After 'y' the editor shows one record, help context 3 and field 1.
    h.console.Key('y').Then([&] {
      count = h.Text(16, 1, 3);
      help = h.session.screen.HelpContext;
      field = h.session.browse.CurrentField;
    });
    h.console.Key(key::Esc).Key('n').Key(key::F10);
    auto outcome = h.Run();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->ExitCode, 0);
    EXPECT_EQ(count, "/1 ");
    EXPECT_EQ(help, 3);
    EXPECT_EQ(field, 1);

    // USERS.BBS must hold exactly one record equal to these defaults. Security, credit and flags
    // come from the CONFIG.BBS written above.
    UserRecord user;
    user.SetName("New User");
    user.SetPassword("Tinkerly");
    user.SetCity("Unknown");
    user.SetDataPhone("None");
    user.SetHomePhone("None");
    user.SetScreenLength(24);
    user.SetSecurity(20);
    user.SetCredit(-3);
    for (int set = 0; set < 4; ++set) user.SetFlags(set, static_cast<uint8_t>(set + 1));
    user.SetSpare152(255);
    user.SetLastTime("09:05");
    user.SetLastDate("02-03-92");
    user.SetExtraIndex(7);
    EXPECT_EQ(dir.Read("USERS.BBS"), std::vector<uint8_t>(user.Bytes.begin(), user.Bytes.end()));

    ExtraUserRecord extra;
    extra.SetName("New User");
    extra.SetBirthDate("00.00.00");
    extra.SetFirstTime("09:05");
    extra.SetFirstDate("02-03-92");
    extra.SetComment("Not yet commented");
    extra.SetUserIndex(0);
    extra.SetColors({11, 14, 10, 13, 3, 14, 14, 10, 9, 3});
    // The seven old extras stay in place, and the new one makes eight.
    EXPECT_EQ(dir.Read("WUSERS.BBS").size(), 8u * ExtraUserRecord::kSize);
    EXPECT_EQ(ExtraAt(dir, 7).Bytes, extra.Bytes);

    // LASTREAD.BBS grows only when it was in step with USERS.BBS.
    if (lastReadRecords == 0) {
      EXPECT_EQ(dir.Read("LASTREAD.BBS"), std::vector<uint8_t>(400, 0));
    } else {
      EXPECT_EQ(dir.Read("LASTREAD.BBS"), lastReadBefore);
    }
  }
}

TEST(StartupTest, EscToTheNewUserQuestionAlsoEndsWithUserFilesNotFound) {
  TempDir dir;
  // Empty user files lead straight to the new-user question, which Esc declines.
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
    // After the rename only lower-case names exist. The editor must open them and create no
    // upper-case USERS.BBS.
    std::filesystem::rename(dir.File(name), dir.File(lower));
  }
  EditorHarness h(dir);
  std::string name;
  h.console.Then([&] { name = h.Text(16, 2, 10); }).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(name, "Lower Case");
  EXPECT_FALSE(dir.Exists("USERS.BBS"));
}

// The message line stays as it always was; the next names the file's full path and the
// system's reason, so that the sysop looks in the right place.
TEST(StartupTest, UserFileThatCannotBeCreatedEndsWithItsMessageAndReason) {
  struct Case {
    const char* what;
    // The returned string is the system directory passed to RunEditor.
    std::function<std::string(const TempDir&)> wren;  // prepares the directory, returns WREN
    const char* file;
    const char* reason;
  };
  const Case cases[] = {
      {"a directory in the file's place",
       [](const TempDir& dir) {
         std::filesystem::create_directory(dir.File("WUSERS.BBS"));
         BbsFiles files;
         files.AddUser("Someone", false);
         files.Extras.clear();
         // Only USERS.BBS is written, so the editor must create WUSERS.BBS and runs into the
         // directory in its place.
         dir.Write("USERS.BBS", {files.Users[0].Bytes.begin(), files.Users[0].Bytes.end()});
         return dir.Path();
       },
       "WUSERS.BBS", "Is a directory"},
      {"no such system directory", [](const TempDir& dir) { return dir.File("missing") + "/"; },
       "USERS.BBS", "No such file or directory"},
      {"the system directory is a file",
       [](const TempDir& dir) {
         dir.Write("plain", {1});
         return dir.File("plain") + "/";
       },
       "USERS.BBS", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string wren = c.wren(dir);
    EditorHarness h(dir);
    // RunEditor is called directly because Run() always passes the test directory.
    const std::optional<RunOutcome> outcome = [&]() -> std::optional<RunOutcome> {
      try {
        return RunEditor(h.session, wren, {});
      } catch (const ScriptExhausted&) {
        return std::nullopt;
      }
    }();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->ExitCode, 0);
    ASSERT_GE(outcome->LeaveLines.size(), 2u);
    const auto& lines = outcome->LeaveLines;
    EXPECT_EQ(lines[lines.size() - 2], std::string("Error! Can't create new ") + c.file + ".");
    // The reasons are the standard strerror texts for EISDIR, ENOENT and ENOTDIR.
    // NormalizeDir(wren) gives the directory prefix of the full path.
    EXPECT_EQ(lines.back(), NormalizeDir(wren) + c.file + ": " + c.reason);
    // Creation stops at the first failure, so LASTREAD.BBS is never made in the test directory.
    EXPECT_FALSE(dir.Exists("LASTREAD.BBS"));
  }
}

TEST(StartupTest, ShortConfigurationFileIsARunTimeError) {
  for (const char* name : {"CONFIG.BBS", "WCONFIG.BBS"}) {
    TempDir dir;
    BbsFiles files;
    files.AddUser("Someone");
    files.WriteTo(dir);
    // Only 100 bytes are written. The single leave line must name the file and mention 100, and
    // the exit code is 100.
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

// A pipe, a directory or a device in the place of a system or configuration file is refused
// with a message naming it: start-up neither waits for a writer nor reads it as zeros.
TEST(StartupTest, SystemAndConfigurationFilesThatAreNoRegularFilesEndWithAMessage) {
  for (const char* name : {"SYSINFO.BBS", "MSGINFO.BBS", "CONFIG.BBS", "WCONFIG.BBS"}) {
    for (const bool pipe : {true, false}) {
      SCOPED_TRACE(std::string(name) + (pipe ? " as a pipe" : " as a directory"));
      TempDir dir;
      BbsFiles files;
      files.AddUser("Someone");
      files.WriteTo(dir);
      const std::vector<uint8_t> usersBefore = dir.Read("USERS.BBS");
      if (pipe) {
        // A FIFO with no writer would block a plain open for reading. Such a wait would hang this
        // test instead of ending the run with exit code 5.
        ASSERT_EQ(::mkfifo(dir.File(name).c_str(), 0600), 0);
      } else {
        std::filesystem::create_directory(dir.File(name));
      }
      EditorHarness h(dir);
      // F10 is queued in case start-up went on to the browse screen.
      h.console.Key(key::F10);
      auto outcome = h.Run();
      ASSERT_TRUE(outcome.has_value());
      EXPECT_EQ(outcome->ExitCode, 5);
      ASSERT_FALSE(outcome->LeaveLines.empty());
      EXPECT_EQ(outcome->LeaveLines.back(),
                "Error! " + dir.File(name) + " is not a regular file; it is not read.");
      EXPECT_EQ(dir.Read("USERS.BBS"), usersBefore);
    }
  }
}

TEST(StartupTest, RecordCountIgnoresATrailingPartialRecord) {
  TempDir dir;
  BbsFiles files;
  for (int i = 0; i < 3; ++i) files.AddUser("User " + std::to_string(i));
  files.WriteTo(dir);
  auto users = dir.Read("USERS.BBS");
  // One hundred trailing bytes make a partial fourth record. It is not counted ("/3 ") and is not
  // trimmed or overwritten, even after End and Down try to pass the last user.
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
  // The work directory has no CONFIG.BBS, so NewUserSecurity must keep 5, whereas reading the
  // system copy would give 99.
  h.session.bbs.WorkDir = work.Path();
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(h.session.settings.NewUserSecurity, 5);
  EXPECT_EQ(h.session.store.SystemDir, system.Path());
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
      // An unlocked run ends through the normal path, whose first leave line is the version
      // banner.
      EXPECT_EQ(outcome->LeaveLines.at(0), "Wrenlink User File Editor Version 1.17") << c.typed;
    } else {
      EXPECT_TRUE(outcome->LeaveLines.empty()) << c.typed;
      EXPECT_EQ(outcome->ExitCode, 0);
      // A refusal ends with exit code 0 and no leave lines, after pausing at least 3000 ms on the
      // harness clock.
      EXPECT_GE(h.clock.TotalPausedMs(), 3000);
    }
  }
}

}  // namespace
}  // namespace vuvi::test
