// F7: the ten colours against the sample message and file line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "data/system_files.h"
#include "platform/errors.h"
#include "platform/record_file.h"
#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

using Colors = std::array<uint8_t, 10>;
// Ten colours for Alpha's extra record, one per sample part, all distinct and in 1..15. A part
// drawn with another part's colour therefore shows up in the attribute checks.
constexpr Colors kAlphaColors = {11, 14, 10, 13, 3, 6, 12, 2, 9, 7};

class ColorEditorTest : public ::testing::Test {
 protected:
  // Alpha (record 0) with an extra record, Bravo (record 1) without.
  void Write(const Colors& colors = kAlphaColors) {
    // A fresh BbsFiles on each call, so every case of a loop starts from the same two users and
    // only the colours differ.
    BbsFiles files;
    files.AddUser("Alpha");
    files.AddUser("Bravo", false);
    // Extras[0] belongs to Alpha, the only user added with an extra record.
    files.Extras[0].SetColors(colors);
    files.WriteTo(dir);
    // The extra file as written, the baseline later compared against what the editor leaves
    // behind.
    extras = dir.Read("WUSERS.BBS");
  }

  TempDir dir;
  std::vector<uint8_t> extras;
};

TEST_F(ColorEditorTest, SampleShowsEachPartInItsColourAndTheCursorOnTheItemLabel) {
  Write();
  EditorHarness h(dir);
  std::vector<std::string> rows;
  std::vector<uint8_t> attrs;
  uint8_t titleAttr = 0, frameAttr = 0;
  uint16_t help = 0, shape = 0;
  // All reads happen in one callback right after F7 opens the editor. They take rows 5 to 21 from
  // column 3 at width 76, then one attribute cell per sample part.
  h.console.Key(key::F7).Then([&] {
    for (int row = 5; row <= 21; ++row) rows.push_back(h.Text(3, row, 76));
    // Label, then one cell of each part: header, date, from, to, subject, text, prompt, the
    // file name, size, date and description.
    for (auto [column, row] : std::vector<std::pair<int, int>>{{4, 6},
                                                               {7, 6},
                                                               {4, 7},
                                                               {7, 8},
                                                               {7, 9},
                                                               {7, 10},
                                                               {7, 12},
                                                               {7, 14},
                                                               {4, 17},
                                                               {19, 17},
                                                               {27, 17},
                                                               {40, 17},
                                                               {4, 16},
                                                               {4, 19},
                                                               {4, 20}}) {
      attrs.push_back(h.Attr(column, row));
    }
    // Title and frame attributes are taken from the top row of the popup, at row 5.
    titleAttr = h.Attr(33, 5);
    frameAttr = h.Attr(3, 5);
    help = h.session.screen.HelpContext;
    shape = h.session.screen.CursorShape;
  });
  // The cursor stands on the label of the chosen item; Up on 1 and Down on 10 stay.
  std::vector<std::pair<int, int>> cursors;
  auto cursor = [&] {
    cursors.emplace_back(h.session.screen.CursorColumn, h.session.screen.CursorRow);
  };
  h.console.Then(cursor);
  // Expected cursors: item 1 starts at (4,6) and Up keeps it there. Down moves to item 2 at (4,8)
  // and '6' jumps to (4,14). '7', '8', '9' and '0' go to the file-line labels on row 16 at columns
  // 8, 21, 31 and 47. Down on item 10 stays put, and Up returns to item 9 at column 31.
  for (uint16_t k :
       {uint16_t{key::Up}, uint16_t{key::Down}, uint16_t{'6'}, uint16_t{'7'}, uint16_t{'8'},
        uint16_t{'9'}, uint16_t{'0'}, uint16_t{key::Down}, uint16_t{key::Up}}) {
    h.console.Key(k).Then(cursor);
  }
  bool closed = false;
  // Esc must empty the popup stack before F10 can leave from the browse screen.
  h.console.Key(key::Esc).Then([&] { closed = h.session.screen.Popups.empty(); }).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());

  ASSERT_EQ(rows.size(), 17u);
  // interior drops the frame column on each side, leaving 74 characters. padded expects text of at
  // most 74 characters and fills it out with blanks to that width.
  auto interior = [&](int row) { return rows[row].substr(1, 74); };
  auto padded = [](std::string text) { return text + std::string(74 - text.size(), ' '); };
  // Row 0 is the top frame, where the title is embedded among frame characters, so it is only
  // searched for.
  EXPECT_NE(rows[0].find(" Change Colors "), std::string::npos);
  EXPECT_EQ(interior(1), padded("1. Message #1 \"Wrenlink\" (Public)"));
  EXPECT_EQ(interior(2), padded("   Date : 24-Dec-90 00:00"));
  EXPECT_EQ(interior(3), padded("2. From : Eino Esimerkki"));
  EXPECT_EQ(interior(4), padded("3. To   : Ulla Malli"));
  EXPECT_EQ(interior(5), padded("4. Subj : Wrenlink 1.17 "));
  EXPECT_EQ(interior(6), padded(""));
  EXPECT_EQ(interior(7), padded("5. Wrenlink 1.17  is now ready !"));
  EXPECT_EQ(interior(8), padded(""));
  EXPECT_EQ(interior(9), padded("6. <A>gain, <N>ext, <B>ack, <R>eply, <S>top ?"));
  EXPECT_EQ(interior(10), padded(""));
  EXPECT_EQ(interior(11), padded("    7.           8.        9.              0."));
  EXPECT_EQ(interior(12),
            padded("WREN_110.ZIP   314128  24-Dec-1990  The Newest versio of Wrenlink"));
  EXPECT_EQ(interior(13), padded(""));
  EXPECT_EQ(interior(14),
            padded("Press Left/Right Arrows to change colors or <0 - 9> to select field."));
  EXPECT_EQ(interior(15),
            padded("<Q>uit and Save Changes, <D>efault Colors, <ESC> Quit and Abort Changes."));

  // The first and the last three cells are the fixed 0x0F of labels and help text. The header and
  // date lines share colour 0, and each other part pairs with its own colour in order.
  const std::vector<uint8_t> expectedAttrs = {0x0F,
                                              kAlphaColors[0],
                                              kAlphaColors[0],
                                              kAlphaColors[1],
                                              kAlphaColors[2],
                                              kAlphaColors[3],
                                              kAlphaColors[4],
                                              kAlphaColors[5],
                                              kAlphaColors[6],
                                              kAlphaColors[7],
                                              kAlphaColors[8],
                                              kAlphaColors[9],
                                              0x0F,
                                              0x0F,
                                              0x0F};
  EXPECT_EQ(attrs, expectedAttrs);
  EXPECT_EQ(titleAttr, 0x7E);
  EXPECT_EQ(frameAttr, 0x0E);
  // Help context 5 is the one the colour editor sets; the refusal and F1 tests expect the same
  // value.
  EXPECT_EQ(help, 5);
  EXPECT_EQ(shape, h.session.screen.NormalCursor);

  const std::vector<std::pair<int, int>> expectedCursors = {
      {4, 6}, {4, 6}, {4, 8}, {4, 14}, {8, 16}, {21, 16}, {31, 16}, {47, 16}, {47, 16}, {31, 16}};
  EXPECT_EQ(cursors, expectedCursors);
  EXPECT_TRUE(closed);
  // Esc abandoned the session, so the extra file must be byte for byte as written.
  EXPECT_EQ(dir.Read("WUSERS.BBS"), extras);
}

TEST_F(ColorEditorTest, LeftAndRightStepThroughOneToFifteen) {
  struct Case {
    uint8_t start;
    uint16_t key;
    uint8_t result;
  } cases[] = {
      {15, key::Right, 1}, {1, key::Left, 15}, {0, key::Right, 1},   {0, key::Left, 15},
      {7, key::Right, 8},  {7, key::Left, 6},  {200, key::Right, 1}, {200, key::Left, 15},
  };
  for (const Case& c : cases) {
    Colors colors = kAlphaColors;
    // Index 3 is item 4, the subject line, whose sample cell at (7,10) shows its colour.
    colors[3] = c.start;
    Write(colors);
    EditorHarness h(dir);
    uint8_t shown = 0;
    // '4' selects the subject, the arrow changes it, and 'q' saves before F10 leaves. Cases: 15
    // Right wraps to 1 and 1 Left wraps to 15. The out-of-range 0 and 200 become 1 on Right and 15
    // on Left.
    h.console.Key(key::F7).Key('4').Key(c.key).Then([&] { shown = h.Attr(7, 10); });
    h.console.Key('q').Key(key::F10);
    ASSERT_TRUE(h.Run().has_value());
    EXPECT_EQ(shown, c.result) << int{c.start} << " " << c.key;
    // The stored colours must equal the starting ones with only index 3 replaced by the result.
    Colors stored = colors;
    stored[3] = c.result;
    ExtraUserRecord want = ExtraAt(dir, 0);
    EXPECT_EQ(want.Colors(), stored) << int{c.start} << " " << c.key;
    // With the original colours put back, the record read from the file must equal the baseline in
    // every byte, so the save wrote nothing but the colours.
    want.SetColors(colors);
    EXPECT_TRUE(std::equal(want.Bytes.begin(), want.Bytes.end(), extras.begin()))
        << "only the colour changed";
  }
}

TEST_F(ColorEditorTest, DefaultsThenEscKeepTheFileThenQStoresThem) {
  Write();
  // WCONFIG.BBS is given the defaults 1 to 10. 'd' loads them, so the header cell at (7,6) shows
  // 1.
  const Colors defaults = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ExtraConfig wconfig;
  wconfig.SetDefaultColors(defaults);
  dir.Write("WCONFIG.BBS", std::vector<uint8_t>(wconfig.Bytes.begin(), wconfig.Bytes.end()));
  for (uint16_t leave : {key::Esc, uint16_t{'Q'}}) {
    // The extra file is restored before each pass, so the Q pass does not start from what the Esc
    // pass left.
    dir.Write("WUSERS.BBS", extras);
    EditorHarness h(dir);
    uint8_t shown = 0;
    h.console.Key(key::F7).Key('d').Then([&] { shown = h.Attr(7, 6); });
    Colors inBuffer{};
    // inBuffer is the session's in-memory extra record, read after the colour editor has closed.
    h.console.Key(leave).Then([&] { inBuffer = h.session.store.Extra.Colors(); }).Key(key::F10);
    ASSERT_TRUE(h.Run().has_value());
    EXPECT_EQ(shown, 1);
    // Esc leaves the file untouched and reloads the stored colours into memory. Q writes the
    // defaults to the file and keeps them in memory.
    if (leave == key::Esc) {
      EXPECT_EQ(dir.Read("WUSERS.BBS"), extras);
      EXPECT_EQ(inBuffer, kAlphaColors) << "Esc reloads the stored colours";
    } else {
      EXPECT_EQ(ExtraAt(dir, 0).Colors(), defaults);
      EXPECT_EQ(inBuffer, defaults);
    }
  }
}

TEST_F(ColorEditorTest, UserWithoutExtraRecordIsRefused) {
  Write();
  const auto users = dir.Read("USERS.BBS");
  EditorHarness h(dir);
  std::string message, prompt;
  uint16_t help = 0;
  bool closed = false;
  // Run starts on record 1, Bravo, who has no extra record, so F7 shows only a refusal box. Any
  // key ('q' here) closes it, and neither file may change.
  h.console.Key(key::F7).Then([&] {
    message = h.Text(17, 4, 35);
    prompt = h.Text(17, 5, 26);
    help = h.session.screen.HelpContext;
  });
  h.console.Key('q').Then([&] { closed = h.session.screen.Popups.empty(); }).Key(key::F10);
  ASSERT_TRUE(h.Run({"1"}).has_value());
  EXPECT_EQ(message, " You can't edit this user's colors ");
  EXPECT_EQ(prompt, " Press Any Key to Continue");
  EXPECT_EQ(help, 5);
  EXPECT_TRUE(closed);
  EXPECT_EQ(dir.Read("USERS.BBS"), users);
  EXPECT_EQ(dir.Read("WUSERS.BBS"), extras);
}

TEST_F(ColorEditorTest, ClockRunsAndHelpHasItsTopicWhileWaiting) {
  Write();
  EditorHarness h(dir);
  std::string minute;
  uint16_t helpSeen = 0;
  h.console.Key(key::F7).Then([&] {
    // The hook and the clock change are installed from inside the colour editor. The next idle
    // pass redraws the minute digits at column 44, and F1 then calls the hook while help context 5
    // is still set.
    h.session.screen.HelpHook = [&] { helpSeen = h.session.screen.HelpContext; };
    h.clock.Set(DateTime{1992, 2, 3, 9, 6, 0, 0});
  });
  h.console.Then([&] { minute = h.Text(44, 1, 2); });
  h.console.Key(key::F1).Key(key::Esc).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(minute, "06");
  EXPECT_EQ(helpSeen, 5);
}

TEST_F(ColorEditorTest, FailedWriteEndsWithTheRunTimeError) {
  Write();
  EditorHarness h(dir);
  // Right changes item 1 so 'q' has a change to write. Swapping the store's handle after F7 leaves
  // the editor's own record intact.
  h.console.Key(key::F7).Key(key::Right).Then([&] {
    // The same file, open for reading only: the record reads as the user's, its write fails.
    RecordFile readOnly;
    ASSERT_TRUE(readOnly.OpenReadOnly(dir.File("WUSERS.BBS"), ExtraUserRecord::kSize));
    h.session.store.ExtraFile = std::move(readOnly);
  });
  h.console.Key('q').Key(key::F10);
  auto outcome = h.Run();
  ASSERT_TRUE(outcome.has_value());
  // The run ends with kErrFileNotOpen and a single leave line containing 103, and the extra file
  // keeps its baseline bytes.
  EXPECT_EQ(outcome->ExitCode, kErrFileNotOpen);
  ASSERT_EQ(outcome->LeaveLines.size(), 1u);
  EXPECT_NE(outcome->LeaveLines[0].find("103"), std::string::npos);
  EXPECT_EQ(dir.Read("WUSERS.BBS"), extras);
}

}  // namespace
}  // namespace vuvi::test
