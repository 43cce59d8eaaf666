// The user store without a screen: loads that carry out the link repair and write only what it
// changes, merged saves beside a BBS that writes too, refusals that write nothing (a record
// renumbered by a pack, a lock held too long), and appends that cut back what a failure left.
#include "data/user_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "unit/data/temp_dir.h"

namespace vuvi {
namespace {

using testing::ScratchDir;

constexpr std::array<uint8_t, 10> kDefaults = {7, 15, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr std::array<uint8_t, 10> kOwnColors = {11, 14, 10, 13, 3, 14, 14, 10, 9, 3};

UserRecord MakeUser(const std::string& name, int16_t extraIndex) {
  UserRecord user;
  user.SetName(name);
  user.SetCity("Springfield");
  user.SetSecurity(10);
  user.SetCalls(12);
  user.SetScreenLength(24);
  user.SetExtraIndex(extraIndex);
  return user;
}

ExtraUserRecord MakeExtra(const std::string& name, int16_t userIndex) {
  ExtraUserRecord extra;
  extra.SetName(name);
  extra.SetUserIndex(userIndex);
  extra.SetAlias("Handle of " + name);
  extra.SetColors(kOwnColors);
  return extra;
}

template <typename Record>
std::vector<uint8_t> Join(const std::vector<Record>& records) {
  std::vector<uint8_t> bytes;
  for (const Record& r : records) bytes.insert(bytes.end(), r.Bytes.begin(), r.Bytes.end());
  return bytes;
}

template <typename Record>
Record RecordIn(const std::vector<uint8_t>& bytes, size_t n) {
  Record record;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(n * Record::kSize), Record::kSize,
              record.Bytes.begin());
  return record;
}

// The three user files of a BBS, built in the test and written into a scratch directory.
struct Files {
  std::vector<UserRecord> Users;
  std::vector<ExtraUserRecord> Extras;

  // Users with extra records linked both ways.
  explicit Files(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      Users.push_back(MakeUser(name, static_cast<int16_t>(Extras.size())));
      Extras.push_back(MakeExtra(name, static_cast<int16_t>(Users.size() - 1)));
    }
  }
  void WriteTo(const ScratchDir& dir) const {
    dir.Write("USERS.BBS", Join(Users));
    dir.Write("WUSERS.BBS", Join(Extras));
    dir.Write("LASTREAD.BBS", std::vector<uint8_t>(Users.size() * LastReadRecord::kSize, 0));
  }
};

UserRecord UserOnDisk(const ScratchDir& dir, size_t n) {
  return RecordIn<UserRecord>(dir.Read("USERS.BBS"), n);
}

ExtraUserRecord ExtraOnDisk(const ScratchDir& dir, size_t k) {
  return RecordIn<ExtraUserRecord>(dir.Read("WUSERS.BBS"), k);
}

// A store on the directory's files, as the editor opens it.
struct OpenStore {
  UserStore store;
  explicit OpenStore(const ScratchDir& dir) {
    store.SystemDir = dir.Path();
    EXPECT_TRUE(store.UsersFile.Open(dir.File("USERS.BBS"), UserRecord::kSize));
    EXPECT_TRUE(store.ExtraFile.Open(dir.File("WUSERS.BBS"), ExtraUserRecord::kSize));
    EXPECT_TRUE(store.LastReadFile.Open(dir.File("LASTREAD.BBS"), LastReadRecord::kSize));
    store.LockWaitMs = 100;
    store.DefaultColors = kDefaults;
  }
};

// A maintenance tool packs the file: drops record `dropped`, writes the rest to a new file and
// renames it over the old one.
template <typename Record>
void PackDropping(const ScratchDir& dir, const std::string& name, size_t dropped) {
  std::vector<uint8_t> bytes = dir.Read(name);
  const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(dropped * Record::kSize);
  bytes.erase(at, at + Record::kSize);
  dir.Write("PACKED.NEW", bytes);
  std::filesystem::rename(dir.File("PACKED.NEW"), dir.File(name));
}

TEST(UserStoreTest, LoadCarriesOutTheLinkRepairAndWritesExactlyIt) {
  struct Case {
    const char* fault;
    std::function<void(Files&)> damage;
    LinkPlan::Action step;
    bool linked;
    // The files as the repair must leave them, from the damaged ones.
    std::function<void(Files&)> repaired;
  } cases[] = {
      {"no extra record", [](Files& f) { f.Users[1].SetExtraIndex(-1); }, LinkPlan::Action::Keep,
       false, [](Files&) {}},
      {"ExtraIndex out of range", [](Files& f) { f.Users[1].SetExtraIndex(500); },
       LinkPlan::Action::Remove, false, [](Files& f) { f.Users[1].SetExtraIndex(-1); }},
      {"negative ExtraIndex", [](Files& f) { f.Users[1].SetExtraIndex(-7); },
       LinkPlan::Action::Remove, false, [](Files& f) { f.Users[1].SetExtraIndex(-1); }},
      {"broken link, the user's record elsewhere",
       [](Files& f) {
         f.Users[1].SetExtraIndex(2);  // Charlie's record
         f.Extras[1].SetUserIndex(9);  // Bravo's own record with a stale back link
       },
       LinkPlan::Action::Relink, true,
       [](Files& f) {
         f.Users[1].SetExtraIndex(1);
         f.Extras[1].SetUserIndex(1);
       }},
      {"broken link, no record with the name",
       [](Files& f) {
         f.Users[1].SetExtraIndex(0);
         f.Extras[1].SetName("Somebody Else");
       },
       LinkPlan::Action::Remove, false, [](Files& f) { f.Users[1].SetExtraIndex(-1); }},
      {"colours not set", [](Files& f) { f.Extras[1].SetColors({}); }, LinkPlan::Action::Keep, true,
       [](Files& f) { f.Extras[1].SetColors(kDefaults); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ScratchDir dir;
    Files files{"Alpha", "Bravo", "Charlie"};
    c.damage(files);
    files.WriteTo(dir);
    Files expected = files;
    c.repaired(expected);

    OpenStore open(dir);
    const LoadReport report = open.store.Load(1);
    ASSERT_TRUE(report.Ok());
    EXPECT_EQ(report.Link.Step, c.step);
    EXPECT_EQ(report.Link.Linked, c.linked);
    for (const StoreWrite& write : report.Writes) {
      EXPECT_TRUE(write.Written()) << write.FileName;
    }
    EXPECT_EQ(dir.Read("USERS.BBS"), Join(expected.Users));
    EXPECT_EQ(dir.Read("WUSERS.BBS"), Join(expected.Extras));
    // The store holds what the files hold now.
    EXPECT_EQ(open.store.User.Bytes, expected.Users[1].Bytes);
    EXPECT_EQ(open.store.HasExtra(), c.linked);
    if (c.linked) {
      EXPECT_EQ(open.store.Extra.Bytes,
                expected.Extras[static_cast<size_t>(expected.Users[1].ExtraIndex())].Bytes);
    }
  }
}

TEST(UserStoreTest, ALoadThatChangesNothingWritesNoByte) {
  ScratchDir dir;
  Files files{"Alpha", "Bravo", "Charlie"};
  files.Users[2].SetExtraIndex(-1);  // a user without an extra record
  files.WriteTo(dir);
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  for (const char* name : {"USERS.BBS", "WUSERS.BBS"}) {
    std::filesystem::last_write_time(dir.File(name), old);
  }
  const auto users = dir.Read("USERS.BBS"), extras = dir.Read("WUSERS.BBS");

  OpenStore open(dir);
  for (uint16_t n = 0; n < 3; ++n) {
    const LoadReport report = open.store.Load(n);
    EXPECT_TRUE(report.Ok());
    EXPECT_TRUE(report.Writes.empty()) << n;
  }
  EXPECT_EQ(dir.Read("USERS.BBS"), users);
  EXPECT_EQ(dir.Read("WUSERS.BBS"), extras);
  for (const char* name : {"USERS.BBS", "WUSERS.BBS"}) {
    EXPECT_EQ(std::filesystem::last_write_time(dir.File(name)), old) << name;
  }
}

TEST(UserStoreTest, ASaveKeepsWhatTheBbsWroteMeanwhileAndNamesTheFieldsBothChanged) {
  ScratchDir dir;
  Files files{"Alpha", "Bravo", "Charlie"};
  files.WriteTo(dir);
  OpenStore open(dir);
  UserStore& store = open.store;
  ASSERT_TRUE(store.Load(1).Ok());
  store.User.SetCity("Oulu");
  store.User.SetSecurity(50);
  store.Extra.SetAlias("Bee");

  // The BBS counts a call, changes the city too and adds minutes to the extra record.
  Files bbs = files;
  bbs.Users[1].SetCalls(99);
  bbs.Users[1].SetCity("Turku");
  bbs.Extras[1].SetTotalMinutes(1234);
  bbs.WriteTo(dir);

  const StoreWrite user = store.SaveUser();
  ASSERT_TRUE(user.Written());
  EXPECT_FALSE(user.Write.Unchanged);
  ASSERT_EQ(user.Write.Merge.Overwritten.size(), 1u);
  EXPECT_STREQ(user.Write.Merge.Overwritten[0], "City");
  const StoreWrite extra = store.SaveExtra();
  ASSERT_TRUE(extra.Written());
  EXPECT_TRUE(extra.Write.Merge.Overwritten.empty());

  const UserRecord onDisk = UserOnDisk(dir, 1);
  EXPECT_EQ(onDisk.City(), "Oulu");
  EXPECT_EQ(onDisk.Security(), 50);
  EXPECT_EQ(onDisk.Calls(), 99);
  EXPECT_EQ(ExtraOnDisk(dir, 1).Alias(), "Bee");
  EXPECT_EQ(ExtraOnDisk(dir, 1).TotalMinutes(), 1234);
  // The store goes on from the merged records.
  EXPECT_EQ(store.User.Bytes, onDisk.Bytes);
  EXPECT_EQ(store.StoredUser().Bytes, onDisk.Bytes);

  // Saving again without a change is no write at all.
  const StoreWrite again = store.SaveUser();
  EXPECT_TRUE(again.Written());
  EXPECT_TRUE(again.Write.Unchanged);
}

TEST(UserStoreTest, ASaveIntoAFileAPackRenumberedIsRefusedAndWritesNothing) {
  struct Case {
    const char* file;
    std::function<void(UserStore&)> change;
    std::function<StoreWrite(UserStore&)> save;
    std::function<void(const ScratchDir&)> pack;
  } cases[] = {
      {"USERS.BBS", [](UserStore& s) { s.User.SetCity("Oulu"); },
       [](UserStore& s) { return s.SaveUser(); },
       [](const ScratchDir& d) { PackDropping<UserRecord>(d, "USERS.BBS", 2); }},
      {"WUSERS.BBS", [](UserStore& s) { s.Extra.SetAlias("Fox"); },
       [](UserStore& s) { return s.SaveExtra(); },
       [](const ScratchDir& d) { PackDropping<ExtraUserRecord>(d, "WUSERS.BBS", 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchDir dir;
    Files files{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf"};
    files.WriteTo(dir);
    OpenStore open(dir);
    ASSERT_TRUE(open.store.Load(5).Ok());
    c.change(open.store);
    c.pack(dir);
    const auto packed = dir.Read(c.file);

    const StoreWrite write = c.save(open.store);
    EXPECT_EQ(write.Write.Refusal, WriteRefusal::RecordMoved);
    EXPECT_FALSE(write.Written());
    EXPECT_EQ(dir.Read(c.file), packed);
  }
  // Unchanged records are checked too: a save with nothing to write still finds the move.
  ScratchDir dir;
  Files files{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf"};
  files.WriteTo(dir);
  OpenStore open(dir);
  ASSERT_TRUE(open.store.Load(5).Ok());
  PackDropping<UserRecord>(dir, "USERS.BBS", 2);
  EXPECT_EQ(open.store.SaveUser().Write.Refusal, WriteRefusal::RecordMoved);
  EXPECT_EQ(open.store.User.Name(), "Foxtrot");
}

// Another program takes the write lock on a record range of a file and keeps it until killed.
pid_t ForkLockHolder(const std::string& path, off_t start, off_t length) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  std::fflush(nullptr);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(path.c_str(), O_RDWR);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    if (fd < 0 || fcntl(fd, F_OFD_SETLK, &range) != 0) _exit(2);
    [[maybe_unused]] ssize_t told = write(ready[1], "L", 1);
    pause();
    _exit(0);
  }
  char mark = 0;
  const bool locked = read(ready[0], &mark, 1) == 1;
  close(ready[0]);
  close(ready[1]);
  return locked ? holder : -1;
}

TEST(UserStoreTest, ARecordLockedPastTheWaitIsNotWritten) {
  struct Case {
    const char* file;
    off_t recordSize;
    std::function<void(UserStore&)> change;
    std::function<StoreWrite(UserStore&)> save;
  } cases[] = {
      {"USERS.BBS", UserRecord::kSize, [](UserStore& s) { s.User.SetCity("Oulu"); },
       [](UserStore& s) { return s.SaveUser(); }},
      {"WUSERS.BBS", ExtraUserRecord::kSize, [](UserStore& s) { s.Extra.SetAlias("Bee"); },
       [](UserStore& s) { return s.SaveExtra(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchDir dir;
    Files files{"Alpha", "Bravo", "Charlie"};
    files.WriteTo(dir);
    OpenStore open(dir);
    ASSERT_TRUE(open.store.Load(1).Ok());
    c.change(open.store);
    const auto before = dir.Read(c.file);
    const pid_t holder = ForkLockHolder(dir.File(c.file), c.recordSize, c.recordSize);
    ASSERT_GT(holder, 0);
    const StoreWrite write = c.save(open.store);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(write.Write.Refusal, WriteRefusal::LockTimedOut);
    EXPECT_EQ(dir.Read(c.file), before);
    // The unsaved value stays in the buffer for another try, which succeeds once the lock is
    // free.
    EXPECT_TRUE(c.save(open.store).Written());
    EXPECT_NE(dir.Read(c.file), before);
  }
}

TEST(UserStoreTest, AFailedUserAppendCutsBackTheRecordsAppendedBeforeIt) {
  ScratchDir dir;
  Files files{"Alpha", "Bravo", "Charlie"};
  files.WriteTo(dir);
  OpenStore open(dir);
  UserStore& store = open.store;
  ASSERT_TRUE(store.Load(0).Ok());
  // The user record is written last; here its write fails.
  ASSERT_TRUE(store.UsersFile.OpenReadOnly(dir.File("USERS.BBS"), UserRecord::kSize));
  const auto users = dir.Read("USERS.BBS"), extras = dir.Read("WUSERS.BBS"),
             lastRead = dir.Read("LASTREAD.BBS");

  EXPECT_THROW(store.AppendUser(MakeUser("Newcomer", -1), MakeExtra("Newcomer", -1)), RunTimeError);
  EXPECT_EQ(dir.Read("USERS.BBS"), users);
  EXPECT_EQ(dir.Read("WUSERS.BBS"), extras);
  EXPECT_EQ(dir.Read("LASTREAD.BBS"), lastRead);
}

TEST(UserStoreTest, AFailedLinkAfterAnExtraAppendCutsTheExtraRecordBack) {
  ScratchDir dir;
  Files files{"Alpha", "Bravo", "Charlie"};
  files.Users[2].SetExtraIndex(-1);
  files.Extras.pop_back();
  files.WriteTo(dir);
  OpenStore open(dir);
  UserStore& store = open.store;
  ASSERT_TRUE(store.Load(2).Ok());
  ASSERT_FALSE(store.HasExtra());
  ASSERT_TRUE(store.UsersFile.OpenReadOnly(dir.File("USERS.BBS"), UserRecord::kSize));
  const auto users = dir.Read("USERS.BBS"), extras = dir.Read("WUSERS.BBS");

  StoreWrite userWrite;
  EXPECT_THROW(store.AppendExtra(MakeExtra("", -1), userWrite), RunTimeError);
  EXPECT_EQ(dir.Read("USERS.BBS"), users);
  EXPECT_EQ(dir.Read("WUSERS.BBS"), extras);
}

// Users 0 and 1 are both "John Smith"; user 0 validly owns extra record 0, and user 1's link
// to extra record 1 does not hold. The repair of user 1 must not take user 0's record, and
// once repaired, loading either user again changes nothing.
TEST(UserStoreTest, TheSameNameRepairTakesNoRecordAnotherUserOwns) {
  struct Case {
    const char* stale;
    std::function<void(ExtraUserRecord&)> damage;
    LinkPlan::Action step;
    int16_t linkAfter;
  } cases[] = {
      {"another name", [](ExtraUserRecord& e) { e.SetName("Someone Else"); },
       LinkPlan::Action::Remove, -1},
      {"another owner that does not link back", [](ExtraUserRecord& e) { e.SetUserIndex(0); },
       LinkPlan::Action::Relink, 1},
      {"an owner past the end", [](ExtraUserRecord& e) { e.SetUserIndex(40); },
       LinkPlan::Action::Relink, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stale);
    ScratchDir dir;
    Files files{"John Smith", "John Smith", "Carol"};
    c.damage(files.Extras[1]);
    files.WriteTo(dir);
    const ExtraUserRecord owned = files.Extras[0];

    OpenStore open(dir);
    const LoadReport report = open.store.Load(1);
    ASSERT_TRUE(report.Ok());
    EXPECT_EQ(report.Link.Step, c.step);
    EXPECT_EQ(UserOnDisk(dir, 1).ExtraIndex(), c.linkAfter);
    EXPECT_EQ(ExtraOnDisk(dir, 0).Bytes, owned.Bytes);
    EXPECT_EQ(UserOnDisk(dir, 0).ExtraIndex(), 0);

    const auto users = dir.Read("USERS.BBS"), extras = dir.Read("WUSERS.BBS");
    for (int round = 0; round < 3; ++round) {
      for (uint16_t n : {0, 1}) {
        const LoadReport again = open.store.Load(n);
        EXPECT_TRUE(again.Writes.empty()) << "round " << round << " user " << n;
      }
    }
    EXPECT_EQ(dir.Read("USERS.BBS"), users);
    EXPECT_EQ(dir.Read("WUSERS.BBS"), extras);
  }
}

// The BBS registering a caller appends the user record first and the extra record a moment
// later: a link to the record just past the end of WUSERS.BBS is given that moment.
TEST(UserStoreTest, ALinkJustPastTheEndWaitsForTheBbsToAppendTheExtraRecord) {
  for (const bool bbsAppends : {true, false}) {
    SCOPED_TRACE(bbsAppends ? "the BBS appends" : "nothing appended");
    ScratchDir dir;
    Files files{"Alpha", "Bravo"};
    files.Users.push_back(MakeUser("Newcomer", 2));
    files.WriteTo(dir);

    OpenStore open(dir);
    std::vector<int> pauses;
    open.store.Pause = [&](int ms) {
      pauses.push_back(ms);
      if (!bbsAppends) return;
      Files later = files;
      later.Extras.push_back(MakeExtra("Newcomer", 2));
      dir.Write("WUSERS.BBS", Join(later.Extras));
    };
    const LoadReport report = open.store.Load(2);
    ASSERT_TRUE(report.Ok());
    EXPECT_EQ(pauses, std::vector<int>{open.store.AppendWaitMs});
    if (bbsAppends) {
      EXPECT_EQ(report.Link.Step, LinkPlan::Action::Keep);
      EXPECT_TRUE(report.Writes.empty());
      EXPECT_EQ(UserOnDisk(dir, 2).ExtraIndex(), 2);
      EXPECT_EQ(open.store.Extra.Alias(), "Handle of Newcomer");
    } else {
      EXPECT_EQ(report.Link.Step, LinkPlan::Action::Remove);
      EXPECT_EQ(UserOnDisk(dir, 2).ExtraIndex(), -1);
      EXPECT_FALSE(open.store.HasExtra());
    }
  }
}

}  // namespace
}  // namespace vuvi
