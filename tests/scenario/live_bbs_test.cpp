// The editor beside a running BBS: the BBS rewrites and appends records while the sysop works,
// maintenance tools replace or cut the user files, other programs lock records, and disks
// fail. Every write keeps what the BBS wrote, and nothing is written where it does not belong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/system_files.h"
#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// Writes a record in place as the BBS does: same file, same inode, only that record's bytes.
template <typename Record>
void PutRecord(const TempDir& dir, const std::string& file, int n, const Record& record) {
  std::fstream out(dir.File(file), std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(n) * static_cast<std::streamoff>(Record::kSize));
  out.write(reinterpret_cast<const char*>(record.Bytes.data()), Record::kSize);
}

// Every field of edit mode once: a walk of this many Downs comes back to where it started.
constexpr int kEditFieldCountForWalk = 34;

void PutUser(const TempDir& dir, int n, const UserRecord& user) {
  PutRecord(dir, "USERS.BBS", n, user);
}

// Everything the screen shows, as one text.
std::string ScreenText(const EditorHarness& h) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += h.Row(row) + "\n";
  return text;
}

// Runs body in a child process and returns its exit status (-1 when it did not exit).
int InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LiveBbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"})
      files.AddUser(name);
    files.WriteTo(dir);
  }

  TempDir dir;
  BbsFiles files;
};

TEST_F(LiveBbsTest, EditModeKeepsTheCountersTheBbsWroteWhileTheCityWasEdited) {
  EditorHarness h(dir);
  h.console.Key(key::F2).Key(key::Down).Key(key::Down).Key(key::CtrlY).Type("Oulu");
  h.console.Key(key::Esc).Then([&] {
    UserRecord bbs = UserAt(dir, 0);
    bbs.SetCredit(250);
    bbs.SetCalls(13);
    bbs.SetLastDate("02-03-92");
    bbs.SetLastTime("09:01");
    PutUser(dir, 0, bbs);
  });
  std::string afterSave;
  h.console.Key('y').Then([&] { afterSave = ScreenText(h); });
  // No field collided: no popup waits for a key, so F10 leaves at once.
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  const UserRecord stored = UserAt(dir, 0);
  EXPECT_EQ(stored.City(), "Oulu");
  EXPECT_EQ(stored.Credit(), 250);
  EXPECT_EQ(stored.Calls(), 13);
  EXPECT_EQ(stored.LastDate(), "02-03-92");
  EXPECT_EQ(stored.LastTime(), "09:01");
  // The page shows what is stored now, the BBS's values included.
  EXPECT_NE(afterSave.find("13   "), std::string::npos);
  EXPECT_NE(afterSave.find("03.02.92"), std::string::npos);
  EXPECT_EQ(afterSave.find("meanwhile"), std::string::npos);
}

TEST_F(LiveBbsTest, BothChangedTheCitySysopWinsAndThePopupNamesIt) {
  EditorHarness h(dir);
  h.console.Key(key::F2).Key(key::Down).Key(key::Down).Key(key::CtrlY).Type("Oulu");
  h.console.Key(key::Esc).Then([&] {
    UserRecord bbs = UserAt(dir, 0);
    bbs.SetCity("Turku");
    bbs.SetCalls(99);
    PutUser(dir, 0, bbs);
  });
  std::string popup;
  h.console.Key('y').Then([&] { popup = ScreenText(h); });
  h.console.Key(key::Enter).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_NE(popup.find("changed these fields of USERS.BBS record 0 meanwhile"), std::string::npos)
      << popup;
  // The line after the explanation names exactly the colliding fields.
  const size_t names = popup.find('\n', popup.find("your values were saved over them:"));
  ASSERT_NE(names, std::string::npos) << popup;
  const std::string line = popup.substr(names + 1, popup.find('\n', names + 1) - names - 1);
  EXPECT_NE(line.find("  City"), std::string::npos) << line;
  EXPECT_EQ(line.find("Calls"), std::string::npos) << line;
  const UserRecord stored = UserAt(dir, 0);
  EXPECT_EQ(stored.City(), "Oulu");
  EXPECT_EQ(stored.Calls(), 99);
}

TEST_F(LiveBbsTest, AltDKeepsWhatTheBbsWroteAfterTheUserWasShown) {
  EditorHarness h(dir);
  h.console.Key(key::Down).Then([&] {
    UserRecord bbs = UserAt(dir, 1);
    bbs.SetCalls(40);
    bbs.SetAttrib(static_cast<uint8_t>(bbs.Attrib() | attrib::kNoKill));
    PutUser(dir, 1, bbs);
  });
  // The BBS set the No-Kill bit and the sysop marks the user deleted: Attrib is one field,
  // changed on both sides, so the sysop's byte wins and says so.
  h.console.Key(key::AltD).Key(key::Enter).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  const UserRecord stored = UserAt(dir, 1);
  EXPECT_TRUE(stored.HasAttrib(attrib::kDeleted));
  EXPECT_EQ(stored.Calls(), 40);
}

TEST_F(LiveBbsTest, LinkRepairKeepsTheBbsCounters) {
  EditorHarness h(dir);
  h.console.Then([&] {
    // The BBS counts a call of user 2 and, in the same breath, its link is damaged.
    UserRecord bbs = UserAt(dir, 2);
    bbs.SetCalls(77);
    bbs.SetExtraIndex(4);
    PutUser(dir, 2, bbs);
  });
  h.console.Key(key::Down).Key(key::Down).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  const UserRecord stored = UserAt(dir, 2);
  EXPECT_EQ(stored.ExtraIndex(), 2);
  EXPECT_EQ(stored.Calls(), 77);
}

TEST_F(LiveBbsTest, UsersTheBbsAppendedAreReachedAndCounted) {
  EditorHarness h(dir);
  std::string countAfterEnd, shownAfterEnd, shownAfterJump;
  h.console.Then([&] {
    std::ofstream out(dir.File("USERS.BBS"), std::ios::binary | std::ios::app);
    for (const char* name : {"Golf", "Hotel"}) {
      const UserRecord u = MakeUser(name);
      out.write(reinterpret_cast<const char*>(u.Bytes.data()), UserRecord::kSize);
    }
  });
  h.console.Key(key::End).Then([&] {
    countAfterEnd = h.Text(17, 1, 2);
    shownAfterEnd = h.Text(16, 2, 5);
  });
  h.console.Key(key::Down).Key('6').Key(key::Enter).Then([&] {
    shownAfterJump = h.Text(16, 2, 4);
  });
  h.console.Key(key::Down).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(countAfterEnd, "8 ");
  EXPECT_EQ(shownAfterEnd, "Hotel");
  EXPECT_EQ(shownAfterJump, "Golf");
}

// Only the field that was changed moves between the sides; every other field, the spare
// ranges each as a field of its own, keeps what the file holds.
TEST_F(LiveBbsTest, SpareRangesAreMergedLikeFields) {
  UserRecord withSpares = UserAt(dir, 3);
  withSpares.Bytes[150] = 0x11;
  withSpares.Bytes[156] = 0x22;
  PutUser(dir, 3, withSpares);
  EditorHarness h(dir);
  h.console.Key(key::CtrlEnd).Key(key::Up).Key(key::Up).Then([&] {
    UserRecord bbs = UserAt(dir, 3);
    bbs.Bytes[150] = 0x33;  // Spare150
    bbs.Bytes[152] = 0x44;  // Spare152
    bbs.Bytes[157] = 0x55;  // Spare155
    PutUser(dir, 3, bbs);
  });
  h.console.Key(key::ShiftF2).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  const UserRecord stored = UserAt(dir, 3);
  EXPECT_EQ(stored.Bytes[150], 0x33);
  EXPECT_EQ(stored.Bytes[152], 0x44);
  EXPECT_EQ(stored.Bytes[156], 0x22);
  EXPECT_EQ(stored.Bytes[157], 0x55);
}

TEST_F(LiveBbsTest, ASaveGoesIntoTheFileThatReplacedUsersBbs) {
  EditorHarness h(dir);
  h.console.Key(key::F2).Key(key::Down).Key(key::Down).Key(key::CtrlY).Type("Oulu");
  h.console.Key(key::Esc).Then([&] {
    // A maintenance tool writes a new copy and renames it over the old file.
    std::vector<uint8_t> copy = dir.Read("USERS.BBS");
    UserRecord bbs = UserAt(dir, 0);
    bbs.SetCalls(500);
    std::copy(bbs.Bytes.begin(), bbs.Bytes.end(), copy.begin());
    std::filesystem::rename(dir.File("USERS.BBS"), dir.File("USERS.OLD"));
    dir.Write("USERS.NEW", copy);
    std::filesystem::rename(dir.File("USERS.NEW"), dir.File("USERS.BBS"));
  });
  h.console.Key('y').Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(UserAt(dir, 0).City(), "Oulu");
  EXPECT_EQ(UserAt(dir, 0).Calls(), 500);
  // The old file, no longer USERS.BBS, was not written.
  std::vector<uint8_t> old = dir.Read("USERS.OLD");
  EXPECT_EQ(std::string(old.begin() + 37, old.begin() + 48), "Springfield");
}

TEST_F(LiveBbsTest, NothingIsWrittenWhenUsersBbsWasDeleted) {
  EditorHarness h(dir);
  std::string popup;
  h.console.Key(key::F2).Key(key::Esc).Then(
      [&] { std::filesystem::remove(dir.File("USERS.BBS")); });
  h.console.Key('y').Then([&] { popup = ScreenText(h); }).Key(key::Enter).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_NE(popup.find("USERS.BBS is no longer in"), std::string::npos) << popup;
  EXPECT_NE(popup.find("written."), std::string::npos) << popup;
  EXPECT_FALSE(dir.Exists("USERS.BBS"));
}

TEST_F(LiveBbsTest, AUserCutFromTheFileIsNotWrittenBack) {
  EditorHarness h(dir);
  std::string popup;
  h.console.Key('5').Key(key::Enter).Key(key::F2).Key(key::Esc).Then([&] {
    std::filesystem::resize_file(dir.File("USERS.BBS"), 2 * UserRecord::kSize);
  });
  std::string shownAfter;
  h.console.Key('y').Then([&] { popup = ScreenText(h); }).Key(key::Enter);
  h.console.Then([&] { shownAfter = h.Text(11, 1, 5); }).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_NE(popup.find("user 5 is no longer in USERS.BBS; nothing was written"), std::string::npos)
      << popup;
  // The page then shows what the file holds: its last user.
  EXPECT_EQ(shownAfter, "    1");
  EXPECT_EQ(std::filesystem::file_size(dir.File("USERS.BBS")), 2 * UserRecord::kSize);
}

TEST_F(LiveBbsTest, ANewUserIsAppendedToTheFileThatReplacedUsersBbs) {
  EditorHarness h(dir);
  h.console.Then([&] {
    std::filesystem::copy_file(dir.File("USERS.BBS"), dir.File("USERS.NEW"));
    std::filesystem::rename(dir.File("USERS.BBS"), dir.File("USERS.OLD"));
    std::filesystem::rename(dir.File("USERS.NEW"), dir.File("USERS.BBS"));
  });
  h.console.Key(key::F6).Key('y').Key(key::Esc).Key('n').Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(std::filesystem::file_size(dir.File("USERS.BBS")), 7 * UserRecord::kSize);
  EXPECT_EQ(UserAt(dir, 6).Name(), "New User");
  EXPECT_EQ(std::filesystem::file_size(dir.File("USERS.OLD")), 6 * UserRecord::kSize);
}

TEST_F(LiveBbsTest, NoUserIsAppendedWhenWusersBbsWasDeleted) {
  EditorHarness h(dir);
  std::string popup;
  h.console.Then([&] { std::filesystem::remove(dir.File("WUSERS.BBS")); });
  h.console.Key(key::F6).Key('y').Then([&] { popup = ScreenText(h); });
  h.console.Key(key::Enter).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_NE(popup.find("WUSERS.BBS is no longer in"), std::string::npos) << popup;
  EXPECT_EQ(std::filesystem::file_size(dir.File("USERS.BBS")), 6 * UserRecord::kSize);
  EXPECT_FALSE(dir.Exists("WUSERS.BBS"));
}

// A maintenance tool packs a user file while the sysop edits user 5: it drops record 2, writes
// the rest to a new file and renames that over the old one. Record 5 now holds user 6 (or its
// extra record): the save writes nothing there, tells the sysop the user moved or is gone with
// the value that was not saved, and the page then shows what the file holds.
TEST_F(LiveBbsTest, ASaveAfterAPackRenumberedTheUserWritesNothingAndListsTheUnsavedValue) {
  struct Case {
    const char* file;
    size_t recordSize;
    int downs;  // from the name to the field edited
    const char* unsaved;
    int shownRow;
    std::string shownAfter;
  } cases[] = {
      {"USERS.BBS", UserRecord::kSize, 2, "City \"Oulu\"", 2, "Golf"},
      // The reload relinks user 5 to its extra record, now at 4, without writing a byte.
      {"WUSERS.BBS", ExtraUserRecord::kSize, 1, "Alias \"Fox\"", 3, "Handle of Foxtrot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir packed;
    BbsFiles seven = files;
    seven.AddUser("Golf");
    seven.WriteTo(packed);
    std::vector<uint8_t> afterPack;
    EditorHarness h(packed);
    h.console.Key('5').Key(key::Enter).Key(key::F2);
    for (int i = 0; i < c.downs; ++i) h.console.Key(key::Down);
    h.console.Key(key::CtrlY).Type(c.downs == 2 ? "Oulu" : "Fox");
    h.console.Key(key::Esc).Then([&] {
      afterPack = packed.Read(c.file);
      const auto at = afterPack.begin() + static_cast<std::ptrdiff_t>(2 * c.recordSize);
      afterPack.erase(at, at + static_cast<std::ptrdiff_t>(c.recordSize));
      packed.Write("PACKED.NEW", afterPack);
      std::filesystem::rename(packed.File("PACKED.NEW"), packed.File(c.file));
    });
    std::string popup, shown;
    h.console.Key('y').Then([&] { popup = ScreenText(h); }).Key(key::Enter);
    h.console.Then([&] { shown = h.Text(16, c.shownRow, static_cast<int>(c.shownAfter.size())); });
    h.console.Key(key::Esc).Key(key::F10);
    ASSERT_TRUE(h.Run().has_value());
    EXPECT_NE(popup.find(std::string(c.file) + " record 5 no longer holds this user"),
              std::string::npos)
        << popup;
    // The popup wraps its text: the words are looked for on either side of the break.
    EXPECT_NE(popup.find("the user was moved"), std::string::npos) << popup;
    EXPECT_NE(popup.find("or is gone"), std::string::npos) << popup;
    EXPECT_NE(popup.find("Not saved:"), std::string::npos) << popup;
    EXPECT_NE(popup.find(c.unsaved), std::string::npos) << popup;
    EXPECT_EQ(packed.Read(c.file), afterPack);
    EXPECT_EQ(shown, c.shownAfter);
  }
}

// Another program: it takes the write lock on user 0's record range of USERS.BBS, then runs
// whileHeld (its result is the exit status) and lets go by ending. Returns once the lock is held.
pid_t ForkLockHolder(const TempDir& dir, const std::function<int(int fd)>& whileHeld) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  std::fflush(nullptr);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(dir.File("USERS.BBS").c_str(), O_RDWR);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = UserRecord::kSize;
    if (fcntl(fd, F_OFD_SETLK, &range) != 0) _exit(2);
    [[maybe_unused]] ssize_t told = write(ready[1], "L", 1);
    _exit(whileHeld(fd));
  }
  char mark = 0;
  const bool locked = read(ready[0], &mark, 1) == 1;
  close(ready[0]);
  close(ready[1]);
  return locked ? holder : -1;
}

// Another program holds user 0's record range while it reads the record: the save waits
// until it lets go, so the other program sees the record whole, before or after.
TEST_F(LiveBbsTest, ASaveWaitsForAnotherProgramsRecordLock) {
  const std::vector<uint8_t> before = dir.Read("USERS.BBS");
  const pid_t holder = ForkLockHolder(dir, [&before](int fd) {
    usleep(300000);
    // While the lock is held the record must be as it was.
    std::vector<uint8_t> now(UserRecord::kSize);
    const bool unchanged =
        pread(fd, now.data(), now.size(), 0) == static_cast<ssize_t>(now.size()) &&
        std::equal(now.begin(), now.end(), before.begin());
    return unchanged ? 0 : 1;
  });
  ASSERT_GT(holder, 0);
  EditorHarness h(dir);
  h.session.store.LockWaitMs = 10000;
  // Enter leaves the start-up notice naming the program that holds USERS.BBS open.
  h.console.Key(key::Enter).Key(key::ShiftF2).Key(key::AltD).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(UserAt(dir, 0).HasAttrib(attrib::kDeleted));
}

// A record locked past the wait is not written without the lock: the sysop is told and may try
// again (then it is written once the lock is free) or give up (the page shows the file).
TEST_F(LiveBbsTest, ALockHeldPastTheWaitWritesNothingUntilTriedAgain) {
  for (const bool tryAgain : {false, true}) {
    SCOPED_TRACE(tryAgain ? "try again" : "give up");
    pid_t holder = ForkLockHolder(dir, [](int) {
      pause();
      return 0;
    });
    ASSERT_GT(holder, 0);
    const auto usersBefore = dir.Read("USERS.BBS");
    EditorHarness h(dir);
    h.session.store.LockWaitMs = 100;
    std::string popup;
    bool writtenWhileLocked = true;
    char deletedShown = '?';
    // Enter leaves the start-up notice naming the lock holder, which keeps USERS.BBS open.
    h.console.Key(key::Enter).Key(key::AltD).Then([&] {
      popup = ScreenText(h);
      writtenWhileLocked = dir.Read("USERS.BBS") != usersBefore;
      if (tryAgain) {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        holder = 0;
      }
    });
    h.console.Key(tryAgain ? 'y' : 'n').Then([&] { deletedShown = h.Text(78, 2, 1)[0]; });
    h.console.Key(key::F10);
    ASSERT_TRUE(h.Run().has_value());
    if (holder > 0) {
      kill(holder, SIGKILL);
      waitpid(holder, nullptr, 0);
    }
    EXPECT_NE(popup.find("USERS.BBS record 0 stayed locked by another program; nothing was"),
              std::string::npos)
        << popup;
    EXPECT_NE(popup.find("Try again (Y/n)?"), std::string::npos) << popup;
    EXPECT_FALSE(writtenWhileLocked);
    EXPECT_EQ(UserAt(dir, 0).HasAttrib(attrib::kDeleted), tryAgain);
    // The Deleted mark on the page follows what the file holds.
    EXPECT_EQ(static_cast<uint8_t>(deletedShown), tryAgain ? 0xFE : 0xFA);
  }
}

// As root every file is writable, so the read-only configuration is tried as another user.
int AsAnotherUserIfRoot() {
  if (geteuid() != 0) return 0;
  if (setgid(65534) != 0 || setuid(65534) != 0) return 3;
  return 0;
}

TEST_F(LiveBbsTest, AReadOnlyWconfigStillAsksForThePassword) {
  ExtraConfig config;
  config.SetAccessPassword("Open Sesame");
  dir.Write("WCONFIG.BBS", std::vector<uint8_t>(config.Bytes.begin(), config.Bytes.end()));
  chmod(dir.File("WCONFIG.BBS").c_str(), 0444);
  chmod(dir.Path().c_str(), 0755);
  const int status = InChild([&] {
    if (const int failed = AsAnotherUserIfRoot()) return failed;
    EditorHarness h(dir);
    std::string prompt;
    h.console.Then([&] { prompt = h.Text(22, 11, 17); }).Type("wrong").Key(key::Enter);
    auto outcome = h.Run();
    if (!outcome || prompt != "Unlock password :") return 1;
    return outcome->LeaveLines.empty() ? 0 : 4;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(LiveBbsTest, AReadOnlyConfigStillGivesItsNewUserDefaults) {
  MainConfig config;
  config.SetNewUserSecurity(30);
  config.SetNewUserCredit(120);
  dir.Write("CONFIG.BBS", std::vector<uint8_t>(config.Bytes.begin(), config.Bytes.end()));
  chmod(dir.File("CONFIG.BBS").c_str(), 0444);
  chmod(dir.Path().c_str(), 0755);
  const int status = InChild([&] {
    if (const int failed = AsAnotherUserIfRoot()) return failed;
    MainConfig read;
    if (!ReadMainConfig(dir.Path(), read)) return 1;
    return read.NewUserSecurity() == 30 && read.NewUserCredit() == 120 ? 0 : 4;
  });
  EXPECT_EQ(status, 0);
}

// The sysop types a City and walks on through every other field without changing it: only
// City is written. Values the editor cannot show as they are stored (a date that is no date,
// empty dates and times, capitals the name and password rules would change, a lower-case
// protocol letter, bytes behind a text's end) keep their bytes, and the BBS's new expiry date
// and first time, written while the sysop walked past them, survive without a word.
TEST_F(LiveBbsTest, FieldsOnlyPassedOverKeepTheirBytesAndTheBbsValues) {
  UserRecord& user = files.Users[0];
  ExtraUserRecord& extra = files.Extras[static_cast<size_t>(user.ExtraIndex())];
  user.SetName("ALPHA ONE");
  extra.SetName("ALPHA ONE");
  user.SetPassword("SECRET");
  user.SetLastDate("1-2-93");
  user.SetLastTime("");
  extra.SetFirstDate("");
  extra.SetBirthDate("");
  extra.SetExpireDate("");
  extra.SetFirstTime("");
  extra.SetDefaultProtocol('z');
  extra.SetComment("Long comment text");
  extra.SetComment("Short");  // "text" stays behind the shorter comment's end
  files.WriteTo(dir);
  const UserRecord userBefore = UserAt(dir, 0);
  const ExtraUserRecord extraBefore = ExtraAt(dir, user.ExtraIndex());
  const uint64_t usersSize = dir.Read("USERS.BBS").size();
  const uint64_t extrasSize = dir.Read("WUSERS.BBS").size();

  EditorHarness h(dir);
  ExtraUserRecord bbs;
  h.console.Key(key::F2).Then([&] {
    bbs = ExtraAt(dir, user.ExtraIndex());
    bbs.SetExpireDate("01-01-30");
    bbs.SetFirstTime("08:00");
    PutRecord(dir, "WUSERS.BBS", user.ExtraIndex(), bbs);
  });
  h.console.Key(key::Down).Key(key::Down).Key(key::CtrlY).Type("Oulu");
  for (int field = 0; field < kEditFieldCountForWalk; ++field) h.console.Key(key::Down);
  std::string afterSave;
  h.console.Key(key::Esc).Key('y').Then([&] { afterSave = ScreenText(h); });
  // No popup waits for a key: F10 leaves at once.
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());

  UserRecord expectedUser = userBefore;
  expectedUser.SetCity("Oulu");
  EXPECT_EQ(UserAt(dir, 0).Bytes, expectedUser.Bytes);
  EXPECT_EQ(ExtraAt(dir, user.ExtraIndex()).Bytes, bbs.Bytes);
  EXPECT_NE(bbs.Bytes, extraBefore.Bytes);
  EXPECT_EQ(afterSave.find("meanwhile"), std::string::npos) << afterSave;
  EXPECT_EQ(dir.Read("USERS.BBS").size(), usersSize);
  EXPECT_EQ(dir.Read("WUSERS.BBS").size(), extrasSize);
}

// A date re-entered as the editor showed it is no change either: the stored "1-2-93", which
// the date editor shows as 65.27.00, stays as it is when those digits are typed again.
TEST_F(LiveBbsTest, ADateReenteredAsShownKeepsItsStoredText) {
  files.Users[0].SetLastDate("1-2-93");
  files.WriteTo(dir);
  EditorHarness h(dir);
  std::string shown;
  // Name, Alias, City, Password, Security, HomePhone, DataPhone: Last date is the 8th field.
  h.console.Key(key::F2);
  for (int field = 1; field < 8; ++field) h.console.Key(key::Down);
  h.console.Then([&] { shown = h.Text(16, 10, 8); });
  h.console.Type("652700");  // the digits the editor shows, typed over them
  h.console.Key(key::Esc).Key('y').Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(shown, "65.27.00");
  EXPECT_EQ(UserAt(dir, 0).LastDate(), "1-2-93");
}

// The BBS counts calls into SYSINFO.BBS and names the last caller while the editor runs; the
// sysop opens the calls command and saves without changing anything: the BBS's record stays,
// byte for byte, also the bytes behind the two fields, and nothing is reported.
TEST_F(LiveBbsTest, TheCallsCommandKeepsWhatTheBbsWroteToSysinfo) {
  SystemInfo started;
  started.SetTotalCalls(4242);
  started.SetLastCaller("Old Caller");
  dir.Write("SYSINFO.BBS", {started.Bytes.begin(), started.Bytes.end()});
  SystemInfo bbs = started;
  bbs.SetTotalCalls(4300);
  bbs.SetLastCaller("New Caller");
  bbs.Bytes[100] = 0x5A;
  const std::vector<uint8_t> bbsBytes(bbs.Bytes.begin(), bbs.Bytes.end());

  EditorHarness h(dir);
  h.console.Then([&] { dir.Write("SYSINFO.BBS", bbsBytes); });
  h.console.Key(key::ShiftF4).Key(key::Esc).Key('y');
  std::string page2;
  // Shown again from page 2: what is stored now.
  h.console.Key(key::PgDn).Then([&] { page2 = ScreenText(h); });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value()) << "a popup was left waiting";
  EXPECT_EQ(dir.Read("SYSINFO.BBS"), bbsBytes);
  EXPECT_EQ(h.session.bbs.SysInfo.Bytes, bbs.Bytes);
  EXPECT_NE(page2.find("4300"), std::string::npos) << page2;
  EXPECT_NE(page2.find("New Caller"), std::string::npos) << page2;
}

// Both changed the total: the sysop's value is written, the popup names the field, and the
// last caller the BBS set meanwhile is kept.
TEST_F(LiveBbsTest, TheCallsCommandNamesATotalBothChanged) {
  SystemInfo started;
  started.SetTotalCalls(4242);
  dir.Write("SYSINFO.BBS", {started.Bytes.begin(), started.Bytes.end()});
  EditorHarness h(dir);
  h.console.Key(key::ShiftF4).Key(key::CtrlY).Type("5000").Then([&] {
    SystemInfo bbs = started;
    bbs.SetTotalCalls(4300);
    bbs.SetLastCaller("New Caller");
    dir.Write("SYSINFO.BBS", {bbs.Bytes.begin(), bbs.Bytes.end()});
  });
  std::string popup;
  h.console.Key(key::Esc).Key('y').Then([&] { popup = ScreenText(h); });
  h.console.Key(key::Enter).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_NE(popup.find("The BBS changed these fields of SYSINFO.BBS meanwhile;"), std::string::npos)
      << popup;
  const size_t names = popup.find('\n', popup.find("your values were saved over them:"));
  ASSERT_NE(names, std::string::npos) << popup;
  const std::string line = popup.substr(names + 1, popup.find('\n', names + 1) - names - 1);
  EXPECT_NE(line.find("  TotalCalls"), std::string::npos) << line;
  EXPECT_EQ(line.find("LastCaller"), std::string::npos) << line;
  const std::vector<uint8_t> stored = dir.Read("SYSINFO.BBS");
  ASSERT_EQ(stored.size(), SystemInfo::kSize);
  SystemInfo back;
  std::copy(stored.begin(), stored.end(), back.Bytes.begin());
  EXPECT_EQ(back.TotalCalls(), 5000);
  EXPECT_EQ(back.LastCaller(), "New Caller");
}

// A write that the disk refuses (here: a file size limit of 0) leaves SYSINFO.BBS as it was;
// it is not emptied first.
TEST_F(LiveBbsTest, AFailedSystemTotalsWriteKeepsTheOldBytes) {
  SystemInfo old;
  old.SetTotalCalls(4711);
  old.SetLastCaller("Anna");
  const std::vector<uint8_t> oldBytes(old.Bytes.begin(), old.Bytes.end());
  dir.Write("SYSINFO.BBS", oldBytes);
  const int status = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_FSIZE, &none) != 0) return 3;
    EditorHarness h(dir);
    h.console.Key(key::ShiftF4).Type("1").Key(key::Esc).Key('y').Key(key::F10);
    auto outcome = h.Run();
    return outcome ? outcome->ExitCode : 2;
  });
  EXPECT_EQ(status, 101);
  EXPECT_EQ(dir.Read("SYSINFO.BBS"), oldBytes);
}

}  // namespace
}  // namespace vuvi::test
