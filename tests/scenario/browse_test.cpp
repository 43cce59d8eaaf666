// The browse screen: moving through the users, pages, the Deleted toggle, leaving.
#include <gtest/gtest.h>

#include "input/value_format.h"
#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// Reads five characters at column 11 of the top row and parses them with std::stoi. std::stoi
// skips leading blanks and throws if no digit follows. Each check must therefore run while the
// title shows the record number.
int ShownNumber(const EditorHarness& h) {
  return std::stoi(h.Text(11, 1, 5));
}

class BrowseTest : public ::testing::Test {
 protected:
  // Creates users named "User 0", "User 1" and so on, passing false for every third one (i = 2, 5,
  // 8, ...). For 25 users that is eight of them. The files are written to the temporary directory
  // before any harness opens them.
  void MakeUsers(int count) {
    for (int i = 0; i < count; ++i) files.AddUser("User " + std::to_string(i), i % 3 != 2);
    files.WriteTo(dir);
  }
  TempDir dir;
  BbsFiles files;
};

TEST_F(BrowseTest, KeysMoveThroughTheUsersAndTheTitleFollows) {
  MakeUsers(25);
  EditorHarness h(dir);
  std::vector<int> seen;
  auto note = [&] { seen.push_back(ShownNumber(h)); };
  // Each Then records the number shown after the key before it. The list checked at the end pairs
  // with these records in order, starting with the screen as first drawn.
  h.console.Then(note)
      .Key(key::Down)
      .Then(note)
      .Key('+')
      .Then(note)
      .Key(key::Up)
      .Then(note)
      .Key('-')
      .Then(note)
      .Key('-')
      .Then(note)  // wraps to the last record
      .Key(key::Right)
      .Then(note)  // wraps back to 0
      .Key(key::End)
      .Then(note)
      .Key(key::Home)
      .Then(note)
      .Key(key::CtrlRight)
      .Then(note)
      .Key(key::CtrlRight)
      .Then(note)
      .Key(key::CtrlRight)
      .Then(note)  // 20 + 10 wraps to 5
      .Key(key::CtrlLeft)
      .Then(note)  // 5 - 10 wraps to 20
      .Key(key::CtrlEnd)
      .Then(note)
      .Key(key::CtrlHome)
      .Then(note)
      .Key(key::Left)
      .Then(note)
      .Key(key::F10);
  auto outcome = h.Run();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->ExitCode, 0);
  // Trace: Down and + give 1 and 2. Up and - give 1 and 0. The next - wraps to 24 and Right wraps
  // back to 0. End gives 24, Home 0. Ctrl-Right steps by ten to 10 and 20, then 30 wraps to 5 (30
  // - 25). Ctrl-Left takes 5 - 10 = -5, which wraps to 20. Ctrl-End gives 24, Ctrl-Home 0, and
  // Left wraps to 24.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 1, 0, 24, 0, 24, 0, 10, 20, 5, 20, 24, 0, 24}));
}

TEST_F(BrowseTest, StartsOnTheRecordGivenOnTheCommandLine) {
  MakeUsers(3);
  // With three users, only a whole number from 0 to 2 as the first argument picks the start
  // record. "abc", "3", "70001" and "-1" all fall back to record 0. " 1" is accepted and a second
  // argument changes nothing.
  struct Case {
    std::vector<std::string> args;
    int record;
  } cases[] = {{{}, 0},    {{"1"}, 1},     {{"2"}, 2},  {{"0"}, 0},      {{"abc"}, 0},
               {{"3"}, 0}, {{"70001"}, 0}, {{"-1"}, 0}, {{"2", "1"}, 2}, {{" 1"}, 1}};
  for (const Case& c : cases) {
    EditorHarness h(dir);
    int shown = -1;
    std::string name;
    // This runs before any key, so it sees the screen as it opened. Reading the name on row 2
    // shows the record itself was loaded, not just its number in the title.
    h.console.Then([&] {
      shown = ShownNumber(h);
      name = h.Text(16, 2, 6);
    });
    // Esc leaves at once, so each case ends after its single check.
    h.console.Key(key::Esc);
    ASSERT_TRUE(h.Run(c.args).has_value());
    EXPECT_EQ(shown, c.record) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(name, "User " + std::to_string(c.record));
  }
}

TEST_F(BrowseTest, AltXF10AndEscLeaveWithTheBanner) {
  MakeUsers(2);
  // Each leave key gets a fresh harness. Each must end with exit code 0 and exactly two printed
  // lines with the banner first. The banner must also be in the top row with attribute 0x0D, and
  // the cursor left on row 3.
  for (uint16_t leave : {key::F10, key::AltX, key::Esc}) {
    EditorHarness h(dir);
    h.console.Key(leave);
    auto outcome = h.Run();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->ExitCode, 0);
    ASSERT_EQ(outcome->LeaveLines.size(), 2u);
    EXPECT_EQ(outcome->LeaveLines[0], "Wrenlink User File Editor Version 1.17");
    EXPECT_EQ(h.Text(1, 1, 39), "Wrenlink User File Editor Version 1.17 ");
    EXPECT_EQ(h.Attr(1, 1), 0x0D);
    EXPECT_EQ(h.session.screen.CursorRow, 3);
  }
}

TEST_F(BrowseTest, AltDTogglesDeletedAndWritesTheRecordEachTime) {
  MakeUsers(3);
  // A snapshot taken before the harness opens the file; it is the baseline for both checks below.
  const std::vector<uint8_t> before = dir.Read("USERS.BBS");
  EditorHarness h(dir);
  std::vector<uint8_t> afterFirst;
  // Down moves to the second user, so the toggle applies to that record. The file is read inside
  // the callback, while the editor still runs, which shows the write happens on the toggle and not
  // on leaving.
  h.console.Key(key::Down).Key(key::AltD).Then([&] {
    afterFirst = dir.Read("USERS.BBS");
    EXPECT_EQ(h.Attr(60, 2), 0x0C);
    EXPECT_EQ(h.Char(78, 2), 0xFE);
  });
  h.console.Key(key::AltD).Then([&] {
    EXPECT_EQ(h.Attr(60, 2), 0x0B);
    EXPECT_EQ(h.Char(78, 2), 0xFA);
  });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  ASSERT_EQ(afterFirst.size(), before.size());
  // Exactly one byte, at offset 158 + 119, may differ, and only in its lowest bit. Any other
  // changed byte is reported with its offset.
  for (size_t i = 0; i < before.size(); ++i) {
    if (i == 158 + 119) {
      EXPECT_EQ(afterFirst[i], before[i] ^ 0x01);
    } else {
      EXPECT_EQ(afterFirst[i], before[i]) << "byte " << i;
    }
  }
  // After the second toggle the file equals the snapshot, so that bit was flipped back rather than
  // another one changed.
  EXPECT_EQ(dir.Read("USERS.BBS"), before);
}

TEST_F(BrowseTest, PageKeysSwitchPagesWithoutReloading) {
  MakeUsers(2);
  EditorHarness h(dir);
  // PgUp on page 1 leaves ScreenPage at 1 with the Name label still drawn.
  h.console.Key(key::PgUp).Then([&] {  // already on page 1: nothing
    EXPECT_EQ(h.session.browse.ScreenPage, 1);
    EXPECT_EQ(h.Text(3, 2, 5), "Name:");
  });
  h.console.Key(key::PgDn).Then([&] {
    EXPECT_EQ(h.session.browse.ScreenPage, 2);
    EXPECT_EQ(h.Text(8, 17, 19), "General information");
    // On page 2 the name sits on row 3 instead of row 2. It is still the loaded user's name, so
    // the new page draws from the record already held.
    EXPECT_EQ(h.Text(16, 3, 6), "User 0");
  });
  h.console.Key(key::PgDn).Then([&] { EXPECT_EQ(h.session.browse.ScreenPage, 2); });
  h.console.Key(key::PgUp).Then([&] {
    EXPECT_EQ(h.session.browse.ScreenPage, 1);
    EXPECT_EQ(h.Text(16, 2, 6), "User 0");
  });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
}

TEST_F(BrowseTest, KeyBarFollowsTheShiftKeysWithoutAKeyPress) {
  MakeUsers(1);
  EditorHarness h(dir);
  // The first seven characters of the bottom row. Each Shift call changes only the modifier state,
  // and the next check sees the redrawn bar on an idle pass.
  auto bar = [&] { return h.Text(1, 25, 7); };
  h.console.Then([&] { EXPECT_EQ(bar(), "1 Help "); })
      .Shift(kShiftLeft)
      .Then([&] { EXPECT_EQ(bar(), "1 Vip  "); })
      .Shift(0)
      .Then([&] { EXPECT_EQ(bar(), "1 Help "); })
      .Shift(kShiftCtrl)
      .Then([&] { EXPECT_EQ(bar(), "1      "); })
      .Shift(kShiftAlt)
      .Then([&] { EXPECT_EQ(bar(), "1      "); })
      .Shift(0)
      .Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
}

TEST_F(BrowseTest, IdlePassesSleepInsteadOfSpinning) {
  MakeUsers(1);
  EditorHarness h(dir);
  // Three checks are three idle passes: each one must be one wait, not a spin of many.
  h.console.Then([] {}).Then([] {}).Then([] {}).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  // Three idle checks plus the F10 leave fit in five waits. A loop that polled without waiting
  // would push the count far past that.
  EXPECT_LE(h.console.WaitCount(), 5);
}

TEST_F(BrowseTest, ClockRunsInTheTitleLine) {
  MakeUsers(1);
  EditorHarness h(dir);
  h.console.Then([&] {
    // The harness clock starts at a fixed moment. Setting it one minute later must make the next
    // idle pass redraw the minutes at column 41 with no key pressed.
    EXPECT_EQ(h.Text(31, 1, 15), "03.02.92  09:05");
    h.clock.Set(DateTime{1992, 2, 3, 9, 6, 0, 0});
  });
  h.console.Then([&] { EXPECT_EQ(h.Text(41, 1, 5), "09:06"); });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
}

}  // namespace
}  // namespace vuvi::test
