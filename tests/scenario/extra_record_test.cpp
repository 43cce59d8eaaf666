// Shift-F10: an extra record for a user who has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/record_file.h"
#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// Each test starts from the files SetUp wrote to dir. The BbsFiles object stays in the fixture so
// that a test can write the same files out again.
class ExtraRecordTest : public ::testing::Test {
 protected:
  // Twelve users with extra records (WUSERS.BBS at 12 records), then Lacking (record 12) and
  // Other (record 13) without.
  void SetUp() override {
    // Users 0 to 11 take records 0 to 11, so WUSERS.BBS ends at record 11 and an appended record
    // becomes record 12.
    for (int i = 0; i < 12; ++i) files.AddUser("User " + std::to_string(i));
    files.AddUser("Lacking", false);
    files.AddUser("Other", false);
    files.WriteTo(dir);
  }

  // dir holds the USERS.BBS, WUSERS.BBS and LASTREAD.BBS that the editor works on; the tests
  // compare its bytes before and after a run.
  TempDir dir;
  BbsFiles files;
};

TEST_F(ExtraRecordTest, YesAppendsALinkedRecordAndShowsItsFields) {
  // Enter, 'Y' and 'y' must each act as yes. Each round must start from the same files.
  for (uint16_t answer : {key::Enter, uint16_t{'Y'}, uint16_t{'y'}}) {
    // Each round writes the files again, because the round before it appended a record and linked
    // Other to it. Without this, the second answer would find Other already holding an extra
    // record and be refused.
    files.WriteTo(dir);
    const auto usersBefore = dir.Read("USERS.BBS");
    const auto extrasBefore = dir.Read("WUSERS.BBS");
    const auto lastReadBefore = dir.Read("LASTREAD.BBS");
    EditorHarness h(dir);
    std::vector<std::string> popup;
    uint16_t help = 0;
    // The check runs while the warning popup is open. It copies its eight rows (columns 10 to 70)
    // and the help context the popup set.
    h.console.Key(key::ShiftF10).Then([&] {
      for (int row = 3; row <= 10; ++row) popup.push_back(h.Text(10, row, 61));
      help = h.session.screen.HelpContext;
    });
    // Keys that answer nothing are passed over; F1 shows help on the way.
    h.console.Key('x').Key(key::F2).Key(key::Down).Key(key::F1).Key(key::Esc).Key(answer);
    // These are read after the answer and the edit keys, once Other's extra fields are on screen:
    // comment on row 22, alias on row 3, first date and time on row 11.
    std::string comment, alias, firstDate, firstTime, colorTitle;
    h.console.Then([&] {
      comment = h.Text(16, 22, 18);
      alias = h.Text(16, 3, 35);
      firstDate = h.Text(16, 11, 8);
      firstTime = h.Text(44, 11, 5);
    });
    // The colour editor takes the user now.
    h.console.Key(key::F7).Then([&] { colorTitle = h.Text(33, 5, 15); });
    // Esc leaves the colour editor, and F10 then ends the editor, so Run returns an outcome.
    h.console.Key(key::Esc).Key(key::F10);
    auto outcome = h.Run({"13"});
    ASSERT_TRUE(outcome.has_value()) << answer;
    EXPECT_EQ(outcome->ExitCode, 0);

    // Only the first six captured rows are checked; popup[0] is the top frame row holding the
    // title.
    ASSERT_EQ(popup.size(), 8u);
    EXPECT_EQ(popup[0].substr(0, 1), "\xC9");  // the frame's corner
    EXPECT_NE(popup[0].find(" Warning ! "), std::string::npos);
    // substr starts at 1 to skip the frame's left edge in column 10.
    EXPECT_EQ(popup[1].substr(1, 47), " You are going to add a record to wusers.bbs ! ");
    EXPECT_EQ(popup[2].substr(1, 55), " If you do that WREN can't ask any missing information ");
    EXPECT_EQ(popup[3].substr(1, 39), " So you have to fill every empty field ");
    EXPECT_EQ(popup[4].substr(1, 59), std::string(59, ' '));
    EXPECT_EQ(popup[5].substr(1, 35), " Do you want to add record (Y/n)?  ");
    EXPECT_EQ(help, 68);

    // The record that should be appended. The first date is stored month-first as "02-03-92" from
    // the harness clock, but the screen shows it day-first as "03.02.92".
    ExtraUserRecord expected;
    expected.SetName("Other");
    expected.SetComment("Not yet commented");
    expected.SetFirstTime("09:05");
    expected.SetFirstDate("02-03-92");
    expected.SetUserIndex(13);
    expected.SetColors({11, 14, 10, 13, 3, 14, 14, 10, 9, 3});
    // The expected file is the old bytes plus exactly one record at the end, so no existing extra
    // record may change.
    auto extras = extrasBefore;
    extras.insert(extras.end(), expected.Bytes.begin(), expected.Bytes.end());
    EXPECT_EQ(dir.Read("WUSERS.BBS"), extras) << answer;

    // In USERS.BBS only record 13's ExtraIndex changed, to 12.
    auto users = usersBefore;
    // Bytes 153 and 154 of record 13 hold ExtraIndex as a low byte then a high byte: the new
    // record's number 12 is written as 12, 0.
    users[13 * UserRecord::kSize + 153] = 12;
    users[13 * UserRecord::kSize + 154] = 0;
    EXPECT_EQ(dir.Read("USERS.BBS"), users) << answer;
    EXPECT_EQ(dir.Read("LASTREAD.BBS"), lastReadBefore);

    EXPECT_EQ(comment, "Not yet commented ");
    // An empty alias shows as 35 blanks, while the "-----" in the refusal test marks a user with
    // no extra record at all.
    EXPECT_EQ(alias, std::string(35, ' '));
    EXPECT_EQ(firstDate, "03.02.92");
    EXPECT_EQ(firstTime, "09:05");
    EXPECT_EQ(colorTitle, " Change Colors ");
    EXPECT_GE(h.clock.TotalPausedMs(), 1000);
  }
}

TEST_F(ExtraRecordTest, NoOrEscChangesNothing) {
  for (uint16_t answer : {key::Esc, uint16_t{'n'}, uint16_t{'N'}}) {
    // Files are not rewritten between rounds here, because a refusal must leave them as they were.
    const auto usersBefore = dir.Read("USERS.BBS");
    const auto extrasBefore = dir.Read("WUSERS.BBS");
    EditorHarness h(dir);
    std::string alias;
    bool closed = false;
    int64_t startPause = 0;  // start-up pauses for the help notice
    // The pause total is taken before Shift-F10, so the difference at the end counts only what the
    // dialog paused.
    h.console.Then([&] { startPause = h.clock.TotalPausedMs(); });
    h.console.Key(key::ShiftF10).Key(answer).Then([&] {
      alias = h.Text(16, 3, 5);
      // An empty popup stack shows that the answer closed the warning.
      closed = h.session.screen.Popups.empty();
    });
    h.console.Key(key::F10);
    ASSERT_TRUE(h.Run({"12"}).has_value());
    EXPECT_TRUE(closed);
    EXPECT_EQ(alias, "-----");
    EXPECT_EQ(dir.Read("USERS.BBS"), usersBefore) << answer;
    EXPECT_EQ(dir.Read("WUSERS.BBS"), extrasBefore) << answer;
    // A refusal adds no pause, while the yes path pauses at least 1000 ms.
    EXPECT_EQ(h.clock.TotalPausedMs() - startPause, 0);
  }
}

// Run starts on user 3, one of the twelve that already have an extra record.
TEST_F(ExtraRecordTest, UserWithAnExtraRecordIsRefused) {
  const auto usersBefore = dir.Read("USERS.BBS");
  const auto extrasBefore = dir.Read("WUSERS.BBS");
  EditorHarness h(dir);
  std::string message, prompt;
  uint16_t help = 0;
  bool closed = false;
  h.console.Key(key::ShiftF10).Then([&] {
    message = h.Text(19, 4, 43);
    prompt = h.Text(19, 5, 26);
    help = h.session.screen.HelpContext;
  });
  // 'y' acts only as the "any key" that closes the message. It must not add a record, as the
  // unchanged WUSERS.BBS shows.
  h.console.Key('y').Then([&] { closed = h.session.screen.Popups.empty(); }).Key(key::F10);
  ASSERT_TRUE(h.Run({"3"}).has_value());
  EXPECT_EQ(message, " This user already has extra user record   ");
  EXPECT_EQ(prompt, " Press Any Key to Continue");
  EXPECT_EQ(help, 68);
  EXPECT_TRUE(closed);
  EXPECT_EQ(dir.Read("USERS.BBS"), usersBefore);
  EXPECT_EQ(dir.Read("WUSERS.BBS"), extrasBefore);
}

// Writes to /dev/full fail, which stands in for a full disk.
TEST_F(ExtraRecordTest, FailedAppendEndsWithTheDiskSpaceMessage) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const auto usersBefore = dir.Read("USERS.BBS");
  EditorHarness h(dir);
  // ExtraFile is swapped while the warning is open, so the yes answer's append goes to /dev/full
  // and fails.
  h.console.Key(key::ShiftF10).Then([&] {
    RecordFile full;
    ASSERT_TRUE(full.Open("/dev/full", ExtraUserRecord::kSize));
    h.session.store.ExtraFile = std::move(full);
  });
  h.console.Key('y').Key(key::F10);
  auto outcome = h.Run({"12"});
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->ExitCode, 0);
  // The failed write still ends the editor with exit code 0, and the message becomes the line
  // printed on leaving.
  EXPECT_EQ(outcome->LeaveLines,
            std::vector<std::string>{
                "Error while writing to WUSERS.BBS. You may have runned out of disk space."});
  EXPECT_EQ(dir.Read("USERS.BBS"), usersBefore) << "the user keeps ExtraIndex -1";
}

}  // namespace
}  // namespace vuvi::test
