#include "data/system_files.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "unit/data/temp_dir.h"

namespace vuvi {
namespace {

using testing::InDirectory;
using testing::Pattern;
using testing::ScratchDir;

template <typename Record>
Record Garbage() {
  Record record;
  record.Bytes.fill(0xEE);
  return record;
}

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
  std::vector<uint8_t> pattern = Pattern(500);
  EXPECT_TRUE(std::equal(sys.Bytes.begin(), sys.Bytes.begin() + 10, pattern.begin()));
  EXPECT_TRUE(AllZeroFrom(sys, 10)) << "the unread part stays zero";
  EXPECT_TRUE(std::equal(msg.Bytes.begin(), msg.Bytes.end(), pattern.begin()));
}

TEST(SystemFilesTest, ConfigFilesComeFromTheWorkingDirectory) {
  ScratchDir dir;
  MainConfig config = Garbage<MainConfig>();
  ExtraConfig wconfig = Garbage<ExtraConfig>();
  EXPECT_FALSE(ReadMainConfig(dir.Path(), config));
  EXPECT_FALSE(ReadExtraConfig(dir.Path(), wconfig));
  EXPECT_TRUE(AllZeroFrom(wconfig, 0)) << "an absent WCONFIG.BBS reads as zeros";

  MainConfig written;
  written.SetNewUserSecurity(10);
  written.SetNewUserCredit(-3);
  written.SetNewUserFlags({1, 2, 4, 8});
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
      ADD_FAILURE() << "a short file must end the program";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.Code, kErrDiskRead);
      EXPECT_EQ(e.File, dir.File(which == 0 ? "CONFIG.BBS" : "WCONFIG.BBS"));
    }
  }
}

TEST(SystemFilesTest, WriteSystemInfoReplacesTheFile) {
  ScratchDir dir;
  SystemInfo info;
  info.SetTotalCalls(4711);
  info.SetLastCaller("Anna Virtanen");
  WriteSystemInfo(dir.Path(), info);
  EXPECT_EQ(dir.Read("SYSINFO.BBS"), std::vector<uint8_t>(info.Bytes.begin(), info.Bytes.end()));

  // An existing file in another letter case is rewritten, longer content cut away.
  ScratchDir other;
  other.Write("sysinfo.bbs", Pattern(400));
  WriteSystemInfo(other.Path(), info);
  EXPECT_EQ(other.Names(), std::set<std::string>{"sysinfo.bbs"});
  EXPECT_EQ(other.Read("sysinfo.bbs"), std::vector<uint8_t>(info.Bytes.begin(), info.Bytes.end()));
  SystemInfo back;
  ReadSystemInfo(other.Path(), back);
  EXPECT_EQ(back.TotalCalls(), 4711);
  EXPECT_EQ(back.LastCaller(), "Anna Virtanen");

  try {
    WriteSystemInfo(dir.Path() + "missing/", info);
    FAIL() << "an impossible write must end the program";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Code, kErrPathNotFound);
  }
}

}  // namespace
}  // namespace vuvi
