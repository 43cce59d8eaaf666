/*
 * Tests RecordFile, which treats a file as fixed-size records numbered from zero, and ResolvePath,
 * which finds an existing file whatever the letter case of its name. Each test builds files in a
 * ScratchDir, opens or creates them with a record size, and checks Count, Read and Write against
 * the bytes on disk. Open and Create report failure through an optional error number. Write throws
 * RunTimeError on failure, while TryWrite returns false.
 */
#include "platform/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/errors.h"
#include "unit/data/temp_dir.h"

namespace vuvi {
namespace {

using testing::InDirectory;
using testing::Pattern;
using testing::ScratchDir;

// Builds a buffer of size bytes, all set to value, for use as a record payload.
std::vector<uint8_t> Filled(size_t size, uint8_t value) {
  return std::vector<uint8_t>(size, value);
}

TEST(RecordFileTest, CountIgnoresTrailingPartialRecordAndWritesLeaveItAlone) {
  ScratchDir dir;
  // 158 * 3 + 100 = 574 bytes: three whole records plus 100 trailing bytes, so Count is 3 while
  // ByteSize reports all 574.
  std::vector<uint8_t> original = Pattern(158 * 3 + 100);
  dir.Write("USERS.BBS", original);

  RecordFile file;
  ASSERT_TRUE(file.Open(dir.File("USERS.BBS"), 158));
  EXPECT_EQ(file.Count(), 3u);
  EXPECT_EQ(file.ByteSize(), 158u * 3 + 100);

  std::vector<uint8_t> record(158);
  ASSERT_TRUE(file.Read(1, record));
  EXPECT_TRUE(std::equal(record.begin(), record.end(), original.begin() + 158));
  // Record 3 would start at byte 474, but only 100 of its 158 bytes exist, so Read refuses it.
  EXPECT_FALSE(file.Read(3, record)) << "the partial record is not a record";

  file.Write(2, Filled(158, 0xAA));
  std::vector<uint8_t> now = dir.Read("USERS.BBS");
  ASSERT_EQ(now.size(), original.size());
  for (size_t i = 0; i < now.size(); ++i) {
    // Record 2 spans bytes 2 * 158 = 316 up to 474; every other byte, the partial tail included,
    // must be unchanged.
    bool inRecord2 = i >= 316 && i < 474;
    ASSERT_EQ(now[i], inRecord2 ? 0xAA : original[i]) << "byte " << i;
  }
}

TEST(RecordFileTest, WritingAtTheCountAppendsAndAShortReadKeepsWhatItGot) {
  ScratchDir dir;
  RecordFile file;
  ASSERT_TRUE(file.Create(dir.File("LASTREAD.BBS"), 400));
  EXPECT_EQ(file.Count(), 0u);
  // Writing at the index equal to Count appends one 400-byte record.
  file.Write(0, Filled(400, 1));
  file.Write(1, Filled(400, 2));
  EXPECT_EQ(file.Count(), 2u);
  EXPECT_EQ(dir.Read("LASTREAD.BBS").size(), 800u);

  dir.Write("SHORT.BBS", Filled(10, 9));
  RecordFile shortFile;
  ASSERT_TRUE(shortFile.Open(dir.File("SHORT.BBS"), 20));
  std::vector<uint8_t> buffer(20, 0);
  // SHORT.BBS holds 10 bytes against a record size of 20, so Read fails, but the 10 bytes it got
  // still land in buffer[0..9] and buffer[10] keeps its zero.
  EXPECT_FALSE(shortFile.Read(0, buffer));
  EXPECT_EQ(buffer[9], 9);
  EXPECT_EQ(buffer[10], 0);
}

TEST(RecordFileTest, CreateTruncatesAnExistingFile) {
  ScratchDir dir;
  dir.Write("WUSERS.BBS", Pattern(684 * 2));
  RecordFile file;
  ASSERT_TRUE(file.Create(dir.File("WUSERS.BBS"), 684));
  EXPECT_EQ(file.Count(), 0u);
  EXPECT_TRUE(dir.Read("WUSERS.BBS").empty());
}

TEST(RecordFileTest, OpenFailuresGiveTheirErrorNumbers) {
  ScratchDir dir;
  dir.Write("plain", {1});
  ::mkdir(dir.File("sub").c_str(), 0755);
  struct Case {
    std::string path;
    int error;
  };
  // Each path fails for a different reason: a missing file, a missing directory, a regular file
  // used as a directory, and a directory opened as a record file.
  const Case cases[] = {
      {dir.File("MISSING.BBS"), kErrFileNotFound},
      {dir.File("nodir/USERS.BBS"), kErrPathNotFound},
      {dir.File("plain/USERS.BBS"), kErrPathNotFound},
      {dir.File("sub"), kErrAccessDenied},
  };
  for (const Case& c : cases) {
    RecordFile file;
    int error = -1;
    EXPECT_FALSE(file.Open(c.path, 158, &error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    // A failed Open leaves the object closed.
    EXPECT_FALSE(file.IsOpen());
  }
  RecordFile created;
  int error = -1;
  EXPECT_FALSE(created.Create(dir.File("nodir/USERS.BBS"), 158, &error));
  EXPECT_EQ(error, kErrPathNotFound);
}

TEST(RecordFileTest, NoPermissionIsAccessDenied) {
  // Root ignores the 0444 mode, so the open would not be denied.
  if (::geteuid() == 0) GTEST_SKIP() << "root may open any file";
  ScratchDir dir;
  dir.Write("USERS.BBS", Pattern(158));
  ::chmod(dir.File("USERS.BBS").c_str(), 0444);
  RecordFile file;
  int error = -1;
  EXPECT_FALSE(file.Open(dir.File("USERS.BBS"), 158, &error));
  EXPECT_EQ(error, kErrAccessDenied);
}

TEST(RecordFileTest, AFailedWriteIsReportedOrThrowsError101) {
  RecordFile full;
  // /dev/full opens, but every write to it fails for lack of space.
  if (!full.Open("/dev/full", 9)) GTEST_SKIP() << "no /dev/full";
  EXPECT_FALSE(full.TryWrite(0, Filled(9, 1)));
  EXPECT_NE(full.LastError(), 0);
  try {
    full.Write(0, Filled(9, 1));
    FAIL() << "a failed write must throw";
  } catch (const RunTimeError& e) {
    // The thrown error names the file whose write failed.
    EXPECT_EQ(e.Code, kErrDiskWrite);
    EXPECT_EQ(e.File, "/dev/full");
  }
}

TEST(RecordFileTest, ClosedFileRefusesWorkAndMovesHandOverTheHandle) {
  ScratchDir dir;
  dir.Write("A.BBS", Pattern(18));
  RecordFile closed;
  // On a closed file, Count and ByteSize throw, while Read and TryWrite only return false.
  EXPECT_THROW(closed.Count(), RunTimeError);
  EXPECT_THROW(closed.ByteSize(), RunTimeError);
  std::vector<uint8_t> buffer(9);
  EXPECT_FALSE(closed.Read(0, buffer));
  EXPECT_FALSE(closed.TryWrite(0, buffer));

  RecordFile first;
  ASSERT_TRUE(first.Open(dir.File("A.BBS"), 9));
  RecordFile second(std::move(first));
  // After the move, the source reports closed and the target holds the handle.
  EXPECT_FALSE(first.IsOpen());
  ASSERT_TRUE(second.IsOpen());
  EXPECT_EQ(second.Count(), 2u);
  RecordFile third;
  third = std::move(second);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_TRUE(third.Read(1, buffer));
  // With 9-byte records, record 1 starts at byte 9.
  EXPECT_EQ(buffer[0], Pattern(18)[9]);
}

TEST(ResolvePathTest, FindsNamesInAnyLetterCase) {
  ScratchDir dir;
  dir.Write("users.bbs", {1});
  dir.Write("WUsers.Bbs", {2});
  EXPECT_EQ(ResolvePath(dir.Path(), "USERS.BBS"), dir.File("users.bbs"));
  EXPECT_EQ(ResolvePath(dir.Path(), "wusers.bbs"), dir.File("WUsers.Bbs"));
  // When no case variant exists, the name is joined to the directory as the caller spelled it.
  EXPECT_EQ(ResolvePath(dir.Path(), "LASTREAD.BBS"), dir.File("LASTREAD.BBS"))
      << "a missing file keeps the program's spelling";
  EXPECT_EQ(ResolvePath(dir.Path() + "nodir/", "USERS.BBS"), dir.File("nodir/USERS.BBS"));
}

TEST(ResolvePathTest, PrefersTheExactSpellingAndLooksInTheCurrentDirectoryForAnEmptyDir) {
  ScratchDir dir;
  dir.Write("config.bbs", {1});
  dir.Write("CONFIG.BBS", {2});
  dir.Write("Config.Bbs", {3});
  EXPECT_EQ(ResolvePath(dir.Path(), "CONFIG.BBS"), dir.File("CONFIG.BBS"));
  // With no exact match, "CONFIG.BBS" wins over the other variants because uppercase letters sort
  // before lowercase ones in byte order.
  EXPECT_EQ(ResolvePath(dir.Path(), "config.Bbs"), dir.File("CONFIG.BBS"))
      << "the first case variant in byte order";
  InDirectory here(dir.Path());
  // An empty directory means the current one, set here by InDirectory, and the result is the bare
  // name.
  EXPECT_EQ(ResolvePath("", "wconfig.bbs"), "wconfig.bbs");
  dir.Write("wConfig.bbs", {4});
  EXPECT_EQ(ResolvePath("", "WCONFIG.BBS"), "wConfig.bbs");
}

TEST(ResolvePathTest, ANameWithADirectoryPartIsLookedUpThere) {
  ScratchDir dir;
  ::mkdir(dir.File("asw").c_str(), 0755);
  dir.Write("asw/newuser.asw", {1});
  EXPECT_EQ(ResolvePath(dir.Path(), "asw/NEWUSER.ASW"), dir.File("asw/newuser.asw"));
  // The directory part of the name is searched, and the given directory is not used.
  EXPECT_EQ(ResolvePath("/unused/", dir.File("asw/NewUser.ASW")), dir.File("asw/newuser.asw"));
}

}  // namespace
}  // namespace vuvi
