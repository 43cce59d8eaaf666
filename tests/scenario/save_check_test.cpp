// Saves read back after the fact: a BBS under DOSBox keeps USERS.BBS open and writes its older
// copy of a record some time after the editor's save. The editor reads the record again about
// a second after the save (on the test's clock) and once more a few seconds later, and says so
// when a field lost the sysop's value.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "screen/keys.h"
#include "support/bbs_fixture.h"
#include "support/stand_in_process.h"

namespace vuvi::test {
namespace {

constexpr long kCityOffset = 36;
constexpr size_t kCitySize = 26;

std::string ScreenText(const EditorHarness& h) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += h.Row(row) + "\n";
  return text;
}

// Holds USERS.BBS open and, half a second after the editor changed user 0's City, writes the
// copy of the record read before the editor started: the stale whole-record write of a BBS
// under DOSBox. (The copy is taken by the test, so a child that is scheduled late still holds
// the record from before the save.)
void WriteStaleCopy(int fd, const std::string& stale) {
  WaitForChange(fd, kCityOffset, stale.substr(kCityOffset, kCitySize));
  usleep(500000);
  if (pwrite(fd, stale.data(), stale.size(), 0) != static_cast<ssize_t>(stale.size())) _exit(2);
}

// Opens the file anew for each pass, as a BBS run natively does: reads the record as stored
// and adds one call.
void AddACallFresh(int held, const std::string& path, const std::string& city) {
  WaitForChange(held, kCityOffset, city);
  usleep(500000);
  const int fd = open(path.c_str(), O_RDWR);
  UserRecord user;
  if (pread(fd, user.Bytes.data(), UserRecord::kSize, 0) != UserRecord::kSize) _exit(2);
  user.SetCalls(static_cast<uint16_t>(user.Calls() + 1));
  if (pwrite(fd, user.Bytes.data(), UserRecord::kSize, 0) != UserRecord::kSize) _exit(2);
  close(fd);
}

class SaveCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Alpha", "Bravo"}) files.AddUser(name);
    files.WriteTo(dir);
  }

  // Edit mode: City of user 0 becomes Oulu, saved.
  void SaveOulu(EditorHarness& h) {
    h.console.Key(key::F2).Key(key::Down).Key(key::Down).Key(key::CtrlY).Type("Oulu");
    h.console.Key(key::Esc).Key('y');
  }

  std::string UserRecordText(int n) const {
    const UserRecord user = UserAt(dir, n);
    return std::string(user.Bytes.begin(), user.Bytes.end());
  }

  TempDir dir;
  BbsFiles files;
};

TEST_F(SaveCheckTest, AStaleWriteAfterTheSaveOpensThePopupAndWriteAgainRestoresTheValue) {
  for (const bool writeAgain : {true, false}) {
    SCOPED_TRACE(writeAgain ? "write again" : "keep");
    files.WriteTo(dir);
    const std::string stale = UserRecordText(0);
    StandInProcess bbs("stand-in-bbs", dir.File("USERS.BBS"),
                       [&stale](int fd) { WriteStaleCopy(fd, stale); });
    EditorHarness h(dir);
    // The start-up notice names the program holding the file.
    h.console.Then([&] {
      EXPECT_NE(ScreenText(h).find("stand-in-bbs (pid " + std::to_string(bbs.Pid()) + ")"),
                std::string::npos);
    });
    h.console.Key(key::Enter);
    SaveOulu(h);
    std::string beforeDue, popup;
    h.console.Then([&] {
      ASSERT_TRUE(bbs.WaitDone());
      ASSERT_EQ(UserAt(dir, 0).City(), "Springfield");
      h.clock.Advance(900);
    });
    h.console.Then([&] {
      beforeDue = ScreenText(h);
      h.clock.Advance(100);
    });
    h.console.Then([&] { popup = ScreenText(h); });
    h.console.Key(writeAgain ? 'w' : 'k');
    std::string shown;
    h.console.Then([&] { shown = h.Text(16, 4, 11); });
    h.console.Key(key::F10);
    ASSERT_TRUE(h.Run().has_value());

    EXPECT_EQ(beforeDue.find("Save undone"), std::string::npos);
    EXPECT_NE(popup.find("Save undone"), std::string::npos) << popup;
    EXPECT_NE(popup.find("USERS.BBS record 0"), std::string::npos) << popup;
    EXPECT_NE(popup.find("City now \"Springfield\""), std::string::npos) << popup;
    EXPECT_NE(popup.find("saved \"Oulu\""), std::string::npos) << popup;
    EXPECT_NE(popup.find("stand-in-bbs (pid " + std::to_string(bbs.Pid()) + ")"), std::string::npos)
        << popup;
    const std::string expected = writeAgain ? "Oulu" : "Springfield";
    EXPECT_EQ(UserAt(dir, 0).City(), expected);
    // The browse screen shows what the file holds.
    EXPECT_EQ(shown.substr(0, expected.size()), expected) << shown;
  }
}

TEST_F(SaveCheckTest, ABbsThatReopensTheFileLosesNothingAndNoPopupAppears) {
  const std::string path = dir.File("USERS.BBS");
  const std::string city = UserRecordText(0).substr(kCityOffset, kCitySize);
  StandInProcess bbs("stand-in-bbs", path,
                     [&path, &city](int fd) { AddACallFresh(fd, path, city); });
  const uint16_t calls = UserAt(dir, 0).Calls();
  EditorHarness h(dir);
  h.console.Key(key::Enter);
  SaveOulu(h);
  std::string screens;
  h.console.Then([&] {
    ASSERT_TRUE(bbs.WaitDone());
    h.clock.Advance(1000);
  });
  h.console.Then([&] {
    screens += ScreenText(h);
    h.clock.Advance(4000);
  });
  h.console.Then([&] { screens += ScreenText(h); });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(screens.find("Save undone"), std::string::npos) << screens;
  EXPECT_EQ(UserAt(dir, 0).City(), "Oulu");
  EXPECT_EQ(UserAt(dir, 0).Calls(), calls + 1);
  // Both checks are done: nothing is left to wake for.
  EXPECT_TRUE(h.session.Checks.Pending.empty());
}

TEST_F(SaveCheckTest, AValueRevertedBetweenTheTwoChecksIsFoundByTheSecond) {
  EditorHarness h(dir);
  SaveOulu(h);
  std::string afterFirst, afterSecond;
  h.console.Then([&] { h.clock.Advance(1000); });
  h.console.Then([&] {
    afterFirst = ScreenText(h);
    UserRecord stale = UserAt(dir, 0);
    stale.SetCity("Springfield");
    std::fstream out(dir.File("USERS.BBS"), std::ios::binary | std::ios::in | std::ios::out);
    out.write(reinterpret_cast<const char*>(stale.Bytes.data()), UserRecord::kSize);
    out.close();
    h.clock.Advance(4000);
  });
  h.console.Then([&] { afterSecond = ScreenText(h); });
  h.console.Key(key::Esc).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(afterFirst.find("Save undone"), std::string::npos);
  EXPECT_NE(afterSecond.find("City now \"Springfield\""), std::string::npos) << afterSecond;
  EXPECT_NE(afterSecond.find("No other program has the file open now."), std::string::npos);
  EXPECT_EQ(UserAt(dir, 0).City(), "Springfield");  // Esc keeps the file's value
}

// The sysop has gone on to the next user when the check finds user 0's alias written over:
// writing again puts it back into WUSERS.BBS and leaves the user on the screen as it is.
TEST_F(SaveCheckTest, WriteAgainReachesAnExtraRecordThatIsNoLongerShown) {
  const std::vector<uint8_t> extrasBefore = dir.Read("WUSERS.BBS");
  EditorHarness h(dir);
  h.console.Key(key::F2).Key(key::Down).Key(key::CtrlY).Type("Zed").Key(key::Esc).Key('y');
  h.console.Key(key::Down);
  std::string popup, shownName;
  h.console.Then([&] {
    ASSERT_EQ(ExtraAt(dir, 0).Alias(), "Zed");
    dir.Write("WUSERS.BBS", extrasBefore);
    h.clock.Advance(1000);
  });
  h.console.Then([&] { popup = ScreenText(h); }).Key('W');
  h.console.Then([&] { shownName = h.Text(16, 2, 5); }).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_NE(popup.find("WUSERS.BBS record 0"), std::string::npos) << popup;
  EXPECT_NE(popup.find("Alias now \"Handle of Alpha\""), std::string::npos) << popup;
  EXPECT_EQ(ExtraAt(dir, 0).Alias(), "Zed");
  EXPECT_EQ(ExtraAt(dir, 1).Alias(), "Handle of Bravo");
  EXPECT_EQ(shownName, "Bravo");
}

TEST_F(SaveCheckTest, ADosBoxHoldingTheFileIsNamedAtStartUpAndNothingIsShownWithoutOne) {
  std::string withDosBox, without;
  pid_t pid = 0;
  {
    StandInProcess dosbox("dosbox", dir.File("WUSERS.BBS"));
    pid = dosbox.Pid();
    EditorHarness h(dir);
    h.console.Then([&] { withDosBox = ScreenText(h); }).Key(key::Enter).Key(key::F10);
    ASSERT_TRUE(h.Run().has_value());
  }
  EditorHarness h(dir);
  h.console.Then([&] { without = ScreenText(h); }).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());

  EXPECT_NE(withDosBox.find("dosbox (pid " + std::to_string(pid) + ")"), std::string::npos)
      << withDosBox;
  EXPECT_NE(withDosBox.find("DOSBox passes no record locks"), std::string::npos);
  EXPECT_EQ(without.find("Other programs"), std::string::npos) << without;
  EXPECT_EQ(without.find("pid"), std::string::npos);
}

}  // namespace
}  // namespace vuvi::test
