// Loading a user checks the link to its extra record and mends it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

class LinkRepairTest : public ::testing::Test {
 protected:
  // Each call writes the in-memory fixture to disk again, so any repair an earlier call made is
  // overwritten first. The callback runs before F10 and records whether a popup is up and the
  // 35-character alias field at column 16, row 3. The record number is passed as the start
  // argument, and the leave lines are kept in screenRows, or cleared when the run gives no
  // outcome.
  std::optional<RunOutcome> Browse(int record, bool* popupSeen = nullptr) {
    files.WriteTo(dir);
    EditorHarness h(dir);
    h.console.Then([&] {
      if (popupSeen) *popupSeen = !h.session.screen.Popups.empty();
      alias = h.Text(16, 3, 35);
    });
    h.console.Key(key::F10);
    auto outcome = h.Run({std::to_string(record)});
    screenRows = outcome ? outcome->LeaveLines : std::vector<std::string>{};
    return outcome;
  }
  TempDir dir;
  BbsFiles files;
  std::string alias;
  std::vector<std::string> screenRows;
};

TEST_F(LinkRepairTest, UserWithoutExtraIsWrittenBackUnchanged) {
  files.AddUser("Alpha");
  files.AddUser("Beta", false);
  // A nonzero spare byte checks that loading a user without an extra record rewrites no byte at
  // all, not even bytes the editor does not show.
  files.Users[1].SetSpare152(0x77);
  files.WriteTo(dir);
  const auto before = dir.Read("USERS.BBS");
  ASSERT_TRUE(Browse(1).has_value());
  EXPECT_EQ(dir.Read("USERS.BBS"), before);
  // Thirty-five dashes fill the alias field when no extra record is linked.
  EXPECT_EQ(alias, std::string(35, '-'));
}

TEST_F(LinkRepairTest, IndexOutOfRangeOrNegativeIsRemoved) {
  // Only Alpha has an extra record, number 0, so 1 and 500 both name records past the end of
  // WUSERS.BBS, and -2 is negative.
  for (int16_t bad : {int16_t{-2}, int16_t{1}, int16_t{500}}) {
    files = BbsFiles{};
    files.AddUser("Alpha");
    files.AddUser("Beta", false);
    files.Users[1].SetExtraIndex(bad);
    files.WriteTo(dir);
    const auto before = dir.Read("USERS.BBS");
    // Starts true so that the test fails if the callback never ran.
    bool popup = true;
    ASSERT_TRUE(Browse(1, &popup).has_value());
    EXPECT_FALSE(popup);
    UserRecord after = UserAt(dir, 1);
    EXPECT_EQ(after.ExtraIndex(), -1) << bad;
    // Only the two bytes of the index changed.
    auto now = dir.Read("USERS.BBS");
    for (size_t i = 0; i < now.size(); ++i) {
      // With 158-byte user records, record 1 starts at byte 158, so its index occupies bytes 311
      // and 312.
      if (i != 158 + 153 && i != 158 + 154) {
        EXPECT_EQ(now[i], before[i]) << i;
      }
    }
    EXPECT_EQ(alias, std::string(35, '-'));
  }
}

TEST_F(LinkRepairTest, ExtraPointingElsewhereIsRelinkedToTheFirstRecordWithTheName) {
  files.AddUser("Alpha");  // extra 0
  files.AddUser("Beta");   // extra 1
  // Two more records with Beta's name further on; the first of them must win.
  ExtraUserRecord beta2 = MakeExtra("Beta", 7);
  beta2.SetAlias("Second Beta");
  ExtraUserRecord beta3 = MakeExtra("Beta", 8);
  beta3.SetAlias("Third Beta");
  // Extra 1 no longer carries Beta's name, so user 1's index points at the wrong record. The
  // records with Beta's name are 2 (user index 7) and 3 (user index 8).
  files.Extras[1].SetName("Someone Else");
  files.Extras.push_back(beta2);
  files.Extras.push_back(beta3);
  files.Users[1].SetExtraIndex(1);
  files.WriteTo(dir);
  const auto extrasBefore = dir.Read("WUSERS.BBS");

  ASSERT_TRUE(Browse(1).has_value());
  EXPECT_EQ(UserAt(dir, 1).ExtraIndex(), 2);
  EXPECT_EQ(ExtraAt(dir, 2).UserIndex(), 1);
  EXPECT_EQ(alias.substr(0, 11), "Second Beta");
  // WUSERS.BBS: only record 2's UserIndex changed.
  auto extrasNow = dir.Read("WUSERS.BBS");
  ASSERT_EQ(extrasNow.size(), extrasBefore.size());
  for (size_t i = 0; i < extrasNow.size(); ++i) {
    // With 684-byte extra records, record 2's UserIndex occupies bytes 1540 and 1541.
    if (i != 2 * 684 + 172 && i != 2 * 684 + 173) {
      EXPECT_EQ(extrasNow[i], extrasBefore[i]) << i;
    }
  }
}

TEST_F(LinkRepairTest, RenamedUserWithoutMatchingExtraLosesTheLink) {
  files.AddUser("Alpha");
  files.AddUser("Beta");
  files.Users[1].SetName("Beta Renamed");
  files.WriteTo(dir);
  const auto extrasBefore = dir.Read("WUSERS.BBS");
  ASSERT_TRUE(Browse(1).has_value());
  EXPECT_EQ(UserAt(dir, 1).ExtraIndex(), -1);
  // Extra 1 still carries the name Beta and its UserIndex; only the user's side of the link is
  // dropped.
  EXPECT_EQ(dir.Read("WUSERS.BBS"), extrasBefore);  // the orphan stays
}

TEST_F(LinkRepairTest, WrongUserIndexWithTheRightNameIsMended) {
  files.AddUser("Alpha");
  files.AddUser("Beta");
  // The name still matches, so the user keeps index 1 and only the extra record's back link is
  // rewritten.
  files.Extras[1].SetUserIndex(0);
  files.WriteTo(dir);
  ASSERT_TRUE(Browse(1).has_value());
  EXPECT_EQ(UserAt(dir, 1).ExtraIndex(), 1);
  EXPECT_EQ(ExtraAt(dir, 1).UserIndex(), 1);
}

TEST_F(LinkRepairTest, ExtraRecordPastTheSignedIndexRangeIsNotLinked) {
  files.AddUser("Alpha");
  files.AddUser("Beta");
  files.Extras[1].SetName("Someone Else");
  files.WriteTo(dir);
  // The only record with Beta's name is number 32768, which no ExtraIndex can name.
  constexpr uintmax_t kUnreachable = 32768;
  // Resizing to exactly 32768 records leaves the file ending where record 32768 must begin;
  // opening with in|out below does not truncate it.
  std::filesystem::resize_file(dir.File("WUSERS.BBS"), kUnreachable * ExtraUserRecord::kSize);
  {
    const ExtraUserRecord far = MakeExtra("Beta", 5);
    std::ofstream out(dir.File("WUSERS.BBS"), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(kUnreachable * ExtraUserRecord::kSize));
    out.write(reinterpret_cast<const char*>(far.Bytes.data()), ExtraUserRecord::kSize);
  }
  EditorHarness h(dir);
  h.console.Then([&] { alias = h.Text(16, 3, 35); }).Key(key::F10);
  ASSERT_TRUE(h.Run({"1"}).has_value());
  EXPECT_EQ(UserAt(dir, 1).ExtraIndex(), -1);
  EXPECT_EQ(alias, std::string(35, '-'));
  ExtraUserRecord far;
  std::ifstream in(dir.File("WUSERS.BBS"), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(kUnreachable * ExtraUserRecord::kSize));
  in.read(reinterpret_cast<char*>(far.Bytes.data()), ExtraUserRecord::kSize);
  // The unreachable record keeps its UserIndex of 5, so no back link is written to it either.
  EXPECT_EQ(far.UserIndex(), 5);  // left alone
}

TEST_F(LinkRepairTest, UnsetColoursGetTheDefaults) {
  files.AddUser("Alpha");
  files.AddUser("Beta");
  files.Extras[0].SetColors({});
  // A single nonzero byte counts as set colours: only an all-zero array takes the defaults.
  files.Extras[1].SetColors({0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  files.WriteTo(dir);
  ASSERT_TRUE(Browse(0).has_value());
  EXPECT_EQ(ExtraAt(dir, 0).Colors(),
            (std::array<uint8_t, 10>{11, 14, 10, 13, 3, 14, 14, 10, 9, 3}));
  // This second Browse rewrites the fixture, which undoes the defaults just written to extra 0;
  // only extra 1 is checked after it.
  ASSERT_TRUE(Browse(1).has_value());
  EXPECT_EQ(ExtraAt(dir, 1).Colors(), (std::array<uint8_t, 10>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(LinkRepairTest, DefaultColoursComeFromWconfig) {
  files.AddUser("Alpha");
  files.Extras[0].SetColors({});
  ExtraConfig config;
  config.SetDefaultColors({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  dir.Write("WCONFIG.BBS", std::vector<uint8_t>(config.Bytes.begin(), config.Bytes.end()));
  ASSERT_TRUE(Browse(0).has_value());
  EXPECT_EQ(ExtraAt(dir, 0).Colors(), (std::array<uint8_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(LinkRepairTest, UnreadableUserRecordEndsWithMessageA) {
  files.AddUser("Alpha");
  files.AddUser("Beta");
  files.WriteTo(dir);
  EditorHarness h(dir);
  // Another program truncates USERS.BBS while the editor shows record 0; Down then loads record 1.
  h.console.Then([&] { truncate(dir.File("USERS.BBS").c_str(), 0); }).Key(key::Down);
  auto outcome = h.Run();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->ExitCode, 0);
  ASSERT_GE(outcome->LeaveLines.size(), 5u);
  EXPECT_EQ(outcome->LeaveLines[0], "Unknown error while reading USERS.BBS.");
  EXPECT_EQ(outcome->LeaveLines[4], "files.. Sorry.");
}

}  // namespace
}  // namespace vuvi::test
