/*
 * Tests the readers and writer of the BBS's system and configuration files through a scratch
 * directory. SYSINFO and MSGINFO read silently, taking absent or short files as zeros, while the
 * config readers return false for an absent file and throw RunTimeError for a short one.
 * WriteSystemInfo merges the sysop's copy with the file as it is now, taking the stored copy as
 * the common base, and afterwards leaves both copies holding what was written. Names are found in
 * any letter case, and a pipe or directory in a file's place throws NotRegularFileError.
 */
#include "data/system_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "platform/errors.h"
#include "unit/data/temp_dir.h"

namespace vuvi {
namespace {

using testing::InDirectory;
using testing::Pattern;
using testing::ScratchDir;

// Fills a record with 0xEE, so any byte that a read fails to set stays visibly nonzero.
template <typename Record>
Record Garbage() {
  Record record;
  record.Bytes.fill(0xEE);
  return record;
}

// True when every byte from offset from to the end is zero; from 0 checks the whole record.
template <typename Record>
bool AllZeroFrom(const Record& record, size_t from) {
  for (size_t i = from; i < Record::kSize; ++i) {
    if (record.Bytes[i] != 0) return false;
  }
  return true;
}

TEST(SystemFilesTest, SystemAndMessageInfoReadSilently) {
  ScratchDir dir;
  SystemInfo sys = Garbage<SystemInfo>();
  MessageInfo msg = Garbage<MessageInfo>();
  ReadSystemInfo(dir.Path(), sys);
  ReadMessageInfo(dir.Path(), msg);
  EXPECT_TRUE(AllZeroFrom(sys, 0)) << "a missing file reads as zeros";
  EXPECT_TRUE(AllZeroFrom(msg, 0));

  dir.Write("sysinfo.bbs", Pattern(10));  // short, and in lower case
  dir.Write("MsgInfo.Bbs", Pattern(500));
  ReadSystemInfo(dir.Path(), sys);
  ReadMessageInfo(dir.Path(), msg);
  // The same seeded pattern the two files were written with, so the bytes read can be compared
  // against its prefix.
  std::vector<uint8_t> pattern = Pattern(500);
  EXPECT_TRUE(std::equal(sys.Bytes.begin(), sys.Bytes.begin() + 10, pattern.begin()));
  EXPECT_TRUE(AllZeroFrom(sys, 10)) << "the unread part stays zero";
  EXPECT_TRUE(std::equal(msg.Bytes.begin(), msg.Bytes.end(), pattern.begin()));
}

TEST(SystemFilesTest, ConfigFilesComeFromTheWorkingDirectory) {
  ScratchDir dir;
  MainConfig config = Garbage<MainConfig>();
  ExtraConfig wconfig = Garbage<ExtraConfig>();
  // An absent config file makes the reader return false rather than throw.
  EXPECT_FALSE(ReadMainConfig(dir.Path(), config));
  EXPECT_FALSE(ReadExtraConfig(dir.Path(), wconfig));
  EXPECT_TRUE(AllZeroFrom(wconfig, 0)) << "an absent WCONFIG.BBS reads as zeros";

  MainConfig written;
  written.SetNewUserSecurity(10);
  written.SetNewUserCredit(-3);
  written.SetNewUserFlags({1, 2, 4, 8});
  // Written in lower case, so this read also shows that CONFIG.BBS is found in any letter case.
  dir.Write("config.bbs", {written.Bytes.begin(), written.Bytes.end()});
  ExtraConfig wwritten;
  wwritten.SetDefaultColors({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  wwritten.SetAccessPassword("Open Sesame");
  std::vector<uint8_t> longer(wwritten.Bytes.begin(), wwritten.Bytes.end());
  longer.resize(longer.size() + 20, 0x55);  // a longer file is read up to the record size
  dir.Write("WCONFIG.BBS", longer);

  ASSERT_TRUE(ReadMainConfig(dir.Path(), config));
  EXPECT_EQ(config.NewUserSecurity(), 10);
  EXPECT_EQ(config.NewUserCredit(), -3);
  EXPECT_EQ(config.NewUserFlags(), (std::array<uint8_t, 4>{1, 2, 4, 8}));
  ASSERT_TRUE(ReadExtraConfig(dir.Path(), wconfig));
  EXPECT_EQ(wconfig.DefaultColors(), (std::array<uint8_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(wconfig.AccessPassword(), "Open Sesame");

  // Without a directory: the process's current directory.
  ScratchDir elsewhere;
  {
    // The one-argument overloads read from the current directory; InDirectory sets it only for
    // this block and restores it at the end.
    InDirectory inside(dir.Path());
    EXPECT_TRUE(ReadMainConfig(config));
    EXPECT_TRUE(ReadExtraConfig(wconfig));
  }
  {
    InDirectory inside(elsewhere.Path());
    EXPECT_FALSE(ReadMainConfig(config));
    EXPECT_FALSE(ReadExtraConfig(wconfig));
  }
}

// Unlike SYSINFO.BBS, a config file shorter than its record is fatal: here one byte short, and an
// empty WCONFIG.BBS, which fails where an absent one only returns false.
TEST(SystemFilesTest, ShortConfigFilesAreFatalReadErrors) {
  ScratchDir dir;
  dir.Write("CONFIG.BBS", Pattern(MainConfig::kSize - 1));
  dir.Write("WCONFIG.BBS", {});
  MainConfig config;
  ExtraConfig wconfig;
  for (int which = 0; which < 2; ++which) {
    try {
      if (which == 0) {
        ReadMainConfig(dir.Path(), config);
      } else {
        ReadExtraConfig(dir.Path(), wconfig);
      }
      // Reached only if the read returned instead of throwing.
      ADD_FAILURE() << "a short file must end the program";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.Code, kErrDiskRead);
      // The error names the full path of the file that came up short.
      EXPECT_EQ(e.File, dir.File(which == 0 ? "CONFIG.BBS" : "WCONFIG.BBS"));
    }
  }
}

TEST(SystemFilesTest, WriteSystemInfoReplacesTheFile) {
  ScratchDir dir;
  SystemInfo info, stored;
  info.SetTotalCalls(4711);
  info.SetLastCaller("Anna Virtanen");
  EXPECT_TRUE(WriteSystemInfo(dir.Path(), info, stored, 0).Written());
  EXPECT_EQ(dir.Read("SYSINFO.BBS"), std::vector<uint8_t>(info.Bytes.begin(), info.Bytes.end()));
  // With no file on disk, the stored copy becomes exactly the bytes written.
  EXPECT_EQ(stored.Bytes, info.Bytes) << "the written record is the new stored copy";

  // An existing file in another letter case is rewritten, longer content cut away.
  ScratchDir other;
  const std::vector<uint8_t> longer = Pattern(400);
  other.Write("sysinfo.bbs", longer);
  // The stored copy is set to the file's first kSize bytes, so the base matches the disk and the
  // write is the sysop's record unchanged.
  std::copy_n(longer.begin(), SystemInfo::kSize, stored.Bytes.begin());
  info = stored;
  info.SetTotalCalls(4711);
  info.SetLastCaller("Anna Virtanen");
  const SystemInfo mine = info;
  WriteSystemInfo(other.Path(), info, stored, 0);
  // The existing lower-case name is rewritten in place, no upper-case second file is created, and
  // the 400-byte content is cut back to the record size.
  EXPECT_EQ(other.Names(), std::set<std::string>{"sysinfo.bbs"});
  EXPECT_EQ(other.Read("sysinfo.bbs"), std::vector<uint8_t>(mine.Bytes.begin(), mine.Bytes.end()));

  try {
    // A directory that does not exist throws with kErrPathNotFound instead of returning a failed
    // write.
    WriteSystemInfo(dir.Path() + "missing/", info, stored, 0);
    FAIL() << "an impossible write must end the program";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Code, kErrPathNotFound);
  }
}

// The BBS raised the total and set its own bytes behind the record's fields while the sysop
// changed the last caller: both changes end up in the file, nothing is reported.
TEST(SystemFilesTest, WriteSystemInfoKeepsWhatTheBbsWroteMeanwhile) {
  ScratchDir dir;
  SystemInfo read;
  read.SetTotalCalls(4242);
  read.SetLastCaller("Old Caller");
  dir.Write("SYSINFO.BBS", {read.Bytes.begin(), read.Bytes.end()});
  SystemInfo stored;
  // stored is the base the merge compares both sides against.
  ReadSystemInfo(dir.Path(), stored);
  SystemInfo info = stored;
  info.SetLastCaller("Sysop");

  SystemInfo bbs = read;
  bbs.SetTotalCalls(4300);
  // Byte 100 stands for bytes the BBS writes outside the fields the sysop edits.
  bbs.Bytes[100] = 0x5A;
  dir.Write("SYSINFO.BBS", {bbs.Bytes.begin(), bbs.Bytes.end()});

  const MergedWrite write = WriteSystemInfo(dir.Path(), info, stored, 0);
  SystemInfo expected = bbs;
  expected.SetLastCaller("Sysop");
  EXPECT_EQ(dir.Read("SYSINFO.BBS"),
            std::vector<uint8_t>(expected.Bytes.begin(), expected.Bytes.end()));
  EXPECT_TRUE(write.Merge.Overwritten.empty());
  EXPECT_TRUE(write.Merge.TookStored);
  // The write updates info to the merged bytes, not just the file, so later edits start from the
  // BBS's values.
  EXPECT_EQ(info.Bytes, expected.Bytes) << "the sysop's copy shows what is stored now";
  EXPECT_EQ(stored.Bytes, expected.Bytes);

  // Both change the total next: the sysop's value is written and the field named.
  info.SetTotalCalls(5000);
  // The BBS starts from what is stored now, so only TotalCalls differs from the base in the second
  // write.
  bbs = expected;
  bbs.SetTotalCalls(4301);
  dir.Write("SYSINFO.BBS", {bbs.Bytes.begin(), bbs.Bytes.end()});
  const MergedWrite second = WriteSystemInfo(dir.Path(), info, stored, 0);
  ASSERT_EQ(second.Merge.Overwritten.size(), 1u);
  EXPECT_STREQ(second.Merge.Overwritten[0], "TotalCalls");
  SystemInfo back;
  ReadSystemInfo(dir.Path(), back);
  // The sysop's 5000 wins over the BBS's 4301, while the BBS's byte 100 from the first round is
  // still kept.
  EXPECT_EQ(back.TotalCalls(), 5000);
  EXPECT_EQ(back.LastCaller(), "Sysop");
  EXPECT_EQ(back.Bytes[100], 0x5A);
}

// A file cut short (here: 10 bytes) counts as its bytes and zeros, as start-up reads it.
TEST(SystemFilesTest, WriteSystemInfoCompletesAShortFile) {
  ScratchDir dir;
  const std::vector<uint8_t> shortFile = Pattern(10);
  dir.Write("SYSINFO.BBS", shortFile);
  SystemInfo stored;
  // The short file reads as its 10 bytes followed by zeros, and that becomes the merge base.
  ReadSystemInfo(dir.Path(), stored);
  SystemInfo info = stored;
  info.SetLastCaller("Sysop");
  ASSERT_TRUE(WriteSystemInfo(dir.Path(), info, stored, 0).Written());
  std::vector<uint8_t> expected(SystemInfo::kSize, 0);
  std::copy(shortFile.begin(), shortFile.end(), expected.begin());
  SystemInfo withCaller;
  withCaller.SetLastCaller("Sysop");
  // Bytes 0 to 3 stay from the file, the 36 bytes from offset 4 are the sysop's name field
  // (replacing file bytes 4 to 9), and everything after is zero.
  std::copy_n(withCaller.Bytes.begin() + 4, 36, expected.begin() + 4);
  EXPECT_EQ(dir.Read("SYSINFO.BBS"), expected);
}

// A pipe, a directory or a device of a system or configuration file's name is refused at
// once: never waited on, never read as zeros.
TEST(SystemFilesTest, FilesThatAreNoRegularFilesAreRefused) {
  // One case per file: its name and a call of its reader on a directory.
  struct Case {
    const char* Name;
    std::function<void(const std::string&)> Read;
  };
  const Case cases[] = {
      {"SYSINFO.BBS",
       [](const std::string& d) {
         SystemInfo r;
         ReadSystemInfo(d, r);
       }},
      {"MSGINFO.BBS",
       [](const std::string& d) {
         MessageInfo r;
         ReadMessageInfo(d, r);
       }},
      {"CONFIG.BBS",
       [](const std::string& d) {
         MainConfig r;
         ReadMainConfig(d, r);
       }},
      {"WCONFIG.BBS",
       [](const std::string& d) {
         ExtraConfig r;
         ReadExtraConfig(d, r);
       }},
  };
  for (const Case& c : cases) {
    // Opening a pipe that has no writer would block, so a reader that opened before checking the
    // file type would hang here instead of throwing.
    for (const bool pipe : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (pipe ? " as a pipe" : " as a directory"));
      ScratchDir dir;
      const std::string path = dir.File(c.Name);
      if (pipe) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      } else {
        std::filesystem::create_directory(path);
      }
      try {
        c.Read(dir.Path());
        ADD_FAILURE() << "read as a file";
      } catch (const NotRegularFileError& e) {
        // The error carries the full path of the refused entry.
        EXPECT_EQ(e.File, path);
      }
    }
  }
}

}  // namespace
}  // namespace vuvi
