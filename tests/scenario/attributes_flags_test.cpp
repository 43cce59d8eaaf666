// F9/Alt-A and F8/Alt-F: the attribute marks and the flag sets, switched in place on the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// Byte offsets within one record: a record's byte lies at record * kSize plus the offset. The
// USERS.BBS attribute is one byte, and the WUSERS.BBS one is two bytes, low byte first, as the
// expected XORs below show.
constexpr size_t kAttribOffset = 119;
constexpr size_t kAttrib2Offset = 45;

// SetUp writes three users and keeps the bytes written, so each case can restore the files and
// compare the result with the start byte for byte.
class AttributesFlagsTest : public ::testing::Test {
 protected:
  // Alpha (record 0) with an extra record, Bravo (record 1) without, Charlie (record 2) with.
  void SetUp() override {
    files.AddUser("Alpha");
    files.AddUser("Bravo", false);
    files.AddUser("Charlie");
    for (UserRecord& u : files.Users) {
      // Several bits start set, so a toggle that rewrote the whole byte instead of one bit would
      // show in the comparison.
      u.SetAttrib(attrib::kAnsiGraphics | attrib::kMorePrompts | 0x80);
      // Flag sets 0 and 1 start as 0x0F and 0x80; the flags editor test builds its expected bytes
      // from these.
      u.SetFlags(0, 0x0F);
      u.SetFlags(1, 0x80);
    }
    for (ExtraUserRecord& e : files.Extras) {
      e.SetAttrib2(attrib2::kMailCheck | attrib2::kFemale | attrib2::kFileViewed | 0x4000);
    }
    files.WriteTo(dir);
    users = dir.Read("USERS.BBS");
    extras = dir.Read("WUSERS.BBS");
  }

  TempDir dir;
  BbsFiles files;
  std::vector<uint8_t> users, extras;
};

// One item of the attribute column: its screen row, whether its bit lives in the extra record, and
// that bit's mask.
struct ItemBit {
  int row;
  bool inExtra;
  uint16_t mask;
};

// The items of the attribute column in editing order, by page.
std::vector<ItemBit> Items(int page, bool withExtra) {
  // Both pages start with the seven user-record items on rows 2 to 8; a user without an extra
  // record has only these.
  std::vector<ItemBit> items = {
      {2, false, attrib::kDeleted},        {3, false, attrib::kAnsiGraphics},
      {4, false, attrib::kScreenClears},   {5, false, attrib::kMorePrompts},
      {6, false, attrib::kNoKill},         {7, false, attrib::kIgnoreDownloadHours},
      {8, false, attrib::kFullScreenEdit},
  };
  if (!withExtra) return items;
  // With an extra record, rows 9 to 12 follow on both pages. Page 1 then ends with rows 13 and 14,
  // 13 items in all; page 2 skips row 13 and ends with rows 14 to 16, 14 items in all.
  items.insert(items.end(), {{9, true, attrib2::kMailCheck},
                             {10, true, attrib2::kNewFilesCheck},
                             {11, true, attrib2::kNoDownloadRatio},
                             {12, true, attrib2::kFullScreenViewer}});
  if (page == 1) {
    items.insert(items.end(),
                 {{13, true, attrib2::kCombinedMailCheck}, {14, true, attrib2::kNoHotkeys}});
  } else {
    items.insert(items.end(), {{14, true, attrib2::kDeleteAfterView},
                               {15, true, attrib2::kViewOnlyOnce},
                               {16, true, attrib2::kFileViewed}});
  }
  return items;
}

// For each page, with and without an extra record, each item is reached by Down from the first,
// switched with Space and saved with Esc and y. The expected files are the starting ones with only
// that item's bit flipped.
TEST_F(AttributesFlagsTest, EveryAttributeItemSwitchesItsOwnBitOnly) {
  for (int page : {1, 2}) {
    for (bool withExtra : {true, false}) {
      const std::vector<ItemBit> items = Items(page, withExtra);
      for (size_t i = 0; i < items.size(); ++i) {
        const ItemBit& item = items[i];
        const std::string what = "page " + std::to_string(page) +
                                 (withExtra ? " extra" : " no extra") + " item " +
                                 std::to_string(i + 1);
        dir.Write("USERS.BBS", users);
        dir.Write("WUSERS.BBS", extras);
        EditorHarness h(dir);
        if (page == 2) h.console.Key(key::PgDn);
        // F9 and Alt-A alternate from item to item, so both keys that open the column are
        // exercised.
        h.console.Key(i % 2 == 0 ? key::F9 : key::AltA);
        for (size_t k = 0; k < i; ++k) h.console.Key(key::Down);
        uint8_t left = 0, right = 0, arrowAttr = 0, bar = 0;
        int field = 0;
        uint16_t help = 0;
        // Read before Space: the arrows either side of the current item and the editor state while
        // the column is open.
        h.console.Then([&] {
          left = h.Char(77, item.row);
          right = h.Char(79, item.row);
          arrowAttr = h.Attr(77, item.row);
          field = h.session.browse.CurrentField;
          help = h.session.screen.HelpContext;
          bar = h.session.screen.LastKeyBar;
        });
        uint8_t markerAfter = 0, barAfter = 0;
        h.console.Key(' ').Key(key::Esc).Key('y').Then([&] {
          markerAfter = h.Char(77, item.row);
          barAfter = h.session.screen.LastKeyBar;
        });
        h.console.Key(key::F10);
        // Record 2 is Charlie, who has an extra record; record 1 is Bravo, who has none.
        ASSERT_TRUE(h.Run({withExtra ? "2" : "1"}).has_value()) << what;
        EXPECT_EQ(left, 0x10) << what;
        EXPECT_EQ(right, 0x11) << what;
        EXPECT_EQ(arrowAttr, 0x0F) << what;
        // CurrentField counts items from 1, so the item reached by i Downs is field i + 1.
        EXPECT_EQ(field, static_cast<int>(i + 1)) << what;
        EXPECT_EQ(help, 67);
        EXPECT_EQ(bar, 5);
        // After the save, the arrow is gone from the item's row.
        EXPECT_EQ(markerAfter, ' ') << what;
        EXPECT_EQ(barAfter, 1);

        auto expectedUsers = users;
        auto expectedExtras = extras;
        const int record = withExtra ? 2 : 1;
        if (item.inExtra) {
          // Bravo has no extra record, so Charlie's is the second in WUSERS.BBS, at index 1. The
          // mask's low byte goes to the first byte and its high byte to the next.
          const size_t at = 1 * ExtraUserRecord::kSize + kAttrib2Offset;  // Charlie's extra
          expectedExtras[at] ^= static_cast<uint8_t>(item.mask & 0xFF);
          expectedExtras[at + 1] ^= static_cast<uint8_t>(item.mask >> 8);
        } else {
          // Flipping with XOR gives the expected byte whether the bit started set or clear.
          expectedUsers[record * UserRecord::kSize + kAttribOffset] ^=
              static_cast<uint8_t>(item.mask);
        }
        EXPECT_EQ(dir.Read("USERS.BBS"), expectedUsers) << what;
        EXPECT_EQ(dir.Read("WUSERS.BBS"), expectedExtras) << what;
      }
    }
  }
}

// From item 1, Up lands on the last item, whose number and row each case gives, and Down from
// there returns to item 1. Esc asks nothing because nothing changed, so both files stay as
// written.
TEST_F(AttributesFlagsTest, UpFromTheFirstItemWrapsToTheLast) {
  struct Case {
    int page;
    bool withExtra;
    int lastItem;
    int lastRow;
  } cases[] = {{1, true, 13, 14}, {2, true, 14, 16}, {1, false, 7, 8}, {2, false, 7, 8}};
  for (const Case& c : cases) {
    EditorHarness h(dir);
    if (c.page == 2) h.console.Key(key::PgDn);
    int field = 0;
    uint8_t arrow = 0;
    h.console.Key(key::F9).Key(key::Up).Then([&] {
      field = h.session.browse.CurrentField;
      arrow = h.Char(77, c.lastRow);
    });
    int fieldAfterDown = 0;
    h.console.Key(key::Down).Then([&] { fieldAfterDown = h.session.browse.CurrentField; });
    h.console.Key(key::Esc).Key(key::F10);
    ASSERT_TRUE(h.Run({c.withExtra ? "2" : "1"}).has_value());
    EXPECT_EQ(field, c.lastItem) << c.page << c.withExtra;
    EXPECT_EQ(arrow, 0x10) << c.page << c.withExtra;
    EXPECT_EQ(fieldAfterDown, 1);
    EXPECT_EQ(dir.Read("USERS.BBS"), users);
    EXPECT_EQ(dir.Read("WUSERS.BBS"), extras);
  }
}

// The Deleted item's label (column 60) and mark (column 78) on row 2 are read after each key, so
// each change must show at once, without waiting for a redraw.
TEST_F(AttributesFlagsTest, DeletedItemRecoloursItsLabelAtOnce) {
  EditorHarness h(dir);
  struct Seen {
    uint8_t labelAttr, mark, markAttr;
  };
  std::vector<Seen> seen;
  // Each call appends one snapshot, so seen follows the keys: opening, Space, Right, Left, then
  // Esc with n.
  auto look = [&] { seen.push_back({h.Attr(60, 2), h.Char(78, 2), h.Attr(78, 2)}); };
  h.console.Key(key::F9).Then(look).Key(' ').Then(look).Key(key::Right).Then(look);
  h.console.Key(key::Left).Then(look).Key(key::Esc).Key('n').Then(look).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].labelAttr, 0x0B);
  EXPECT_EQ(seen[0].mark, 0xFA);
  EXPECT_EQ(seen[0].markAttr, 0x0E);
  EXPECT_EQ(seen[1].labelAttr, 0x0C);
  EXPECT_EQ(seen[1].mark, 0xFE);
  EXPECT_EQ(seen[2].labelAttr, 0x0B);
  EXPECT_EQ(seen[3].labelAttr, 0x0C);
  EXPECT_EQ(seen[4].labelAttr, 0x0B) << "No redraws the stored state";
  EXPECT_EQ(seen[4].mark, 0xFA);
  // The answer was No, so USERS.BBS is as SetUp wrote it.
  EXPECT_EQ(dir.Read("USERS.BBS"), users);
}

TEST_F(AttributesFlagsTest, EscAsksOnlyWhenABitChangedAndNoDropsEveryChange) {
  // keys follow F9. In the two-changes case, the first Down and Space switch item 2, and seven
  // more Downs reach item 9 for the second Space.
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;  // after F9; ends with the Esc that leaves or asks
    bool asks;
  } cases[] = {
      {"nothing changed", {key::Esc}, false},
      {"switched and back", {' ', ' ', key::Down, ' ', key::Up, key::Down, ' ', key::Esc}, false},
      {"two changes",
       {key::Down, ' ', key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down,
        ' ', key::Esc},
       true},
  };
  for (const Case& c : cases) {
    EditorHarness h(dir);
    h.console.Key(key::F9);
    for (uint16_t k : c.keys) h.console.Key(k);
    bool asked = false, popupsEmpty = false;
    uint8_t bar = 0;
    h.console.Then([&] {
      asked = h.Text(21, 11, 33) == "    Do you want to save changes ?";
      popupsEmpty = h.session.screen.Popups.empty();
      bar = h.session.screen.LastKeyBar;
    });
    // n is sent only when the question is expected, so cases without it go straight on to F10.
    if (c.asks) h.console.Key('n');
    std::string ansi;
    // The ANSI item's mark on row 3, set in SetUp, is read after leaving; it must show 0xFE, the
    // mark the Deleted item shows when switched on.
    h.console.Then([&] { ansi = h.Text(78, 3, 1); }).Key(key::F10);
    // Record 2 is Charlie, whose extra record supplies the item 9 that the second change needs.
    ASSERT_TRUE(h.Run({"2"}).has_value()) << c.what;
    EXPECT_EQ(asked, c.asks) << c.what;
    EXPECT_EQ(popupsEmpty, !c.asks) << c.what;
    if (!c.asks) {
      EXPECT_EQ(bar, 1) << c.what;
    }
    EXPECT_EQ(ansi, "\xFE") << c.what;
    EXPECT_EQ(dir.Read("USERS.BBS"), users) << c.what;
    EXPECT_EQ(dir.Read("WUSERS.BBS"), extras) << c.what;
  }
}

TEST_F(AttributesFlagsTest, EscInTheSaveQuestionGoesOnOnTheSameItem) {
  EditorHarness h(dir);
  int field = 0;
  uint8_t arrow = 0;
  // Down twice reaches item 3 on row 4, Space switches it, Esc asks, and the second Esc leaves the
  // question and returns to that item with its change still pending.
  h.console.Key(key::AltA).Key(key::Down).Key(key::Down).Key(' ').Key(key::Esc).Key(key::Esc);
  h.console.Then([&] {
    field = h.session.browse.CurrentField;
    arrow = h.Char(77, 4);
  });
  h.console.Key(key::Esc).Key('y').Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(field, 3);
  EXPECT_EQ(arrow, 0x10);
  // The later Esc and y saved the item, so the change survived the cancelled question.
  EXPECT_TRUE(UserAt(dir, 0).HasAttrib(attrib::kScreenClears));
}

// F8 opened from page 2 switches to page 1 for the flags and goes back to page 2 when done; y
// saves, and n leaves USERS.BBS as SetUp wrote it.
TEST_F(AttributesFlagsTest, FlagsEditorWorksOnPageOneAndGoesBackToPageTwo) {
  struct Case {
    const char* what;
    bool fromPage2;
    uint16_t answer;
  } cases[] = {{"page 2, yes", true, 'y'}, {"page 2, no", true, 'n'}, {"page 1, yes", false, 'y'}};
  for (const Case& c : cases) {
    dir.Write("USERS.BBS", users);
    EditorHarness h(dir);
    if (c.fromPage2) h.console.Key(key::PgDn);
    int page = 0, field = 0;
    uint16_t help = 0;
    std::string flagsLabel;
    uint8_t open = 0, close = 0, bar = 0;
    // Down moves from set A to set B, field 2, where the state is read.
    h.console.Key(key::F8).Key(key::Down).Then([&] {
      page = h.session.browse.ScreenPage;
      flagsLabel = h.Text(60, 17, 6);
      open = h.Char(67, 19);
      close = h.Char(76, 19);
      field = h.session.browse.CurrentField;
      help = h.session.screen.HelpContext;
      bar = h.session.screen.LastKeyBar;
    });
    // Set B: flag 2 on (X), then PgDn keeps the set; flag 1 of set C off.
    std::string setB;
    int fieldAfterPgDn = 0;
    // Right moves to flag 2 of set B and X sets it; PgDn keeps the same set and field.
    h.console.Key(key::Right).Key('X').Key(key::PgDn).Then([&] {
      fieldAfterPgDn = h.session.browse.CurrentField;
    });
    h.console.Key(key::Down).Then([&] { setB = h.Text(67, 19, 10); });
    // '-' clears flag 1 of set C, which is already clear.
    h.console.Key('-').Key(key::Esc).Key(c.answer);
    int pageAfter = 0;
    h.console.Then([&] { pageAfter = h.session.browse.ScreenPage; }).Key(key::F10);
    ASSERT_TRUE(h.Run().has_value()) << c.what;
    EXPECT_EQ(page, 1) << c.what;
    EXPECT_EQ(flagsLabel, "Flags:");
    EXPECT_EQ(open, 0x10);
    EXPECT_EQ(close, 0x11);
    EXPECT_EQ(field, 2);
    EXPECT_EQ(help, 66);
    EXPECT_EQ(bar, 5);
    EXPECT_EQ(fieldAfterPgDn, 2);
    EXPECT_EQ(setB, "[-X-----X]");
    EXPECT_EQ(pageAfter, c.fromPage2 ? 2 : 1) << c.what;
    auto expected = users;
    if (c.answer == 'y') {
      // Record 0's flag sets start at byte 120, so set B is byte 121: 0x80 plus flag 2's bit 0x02
      // gives 0x82, shown as [-X-----X] with flag n at the nth place. Set C is byte 122.
      expected[120 + 1] = 0x82;  // B: flag 2 added
      expected[120 + 2] = 0x00;  // C: flag 1 cleared (it was clear already)
    }
    EXPECT_EQ(dir.Read("USERS.BBS"), expected) << c.what;
    EXPECT_EQ(dir.Read("WUSERS.BBS"), extras) << c.what;
  }
}

TEST_F(AttributesFlagsTest, FlagsEditorWrapsAndAsksNothingWhenTheFlagsAreAsStored) {
  EditorHarness h(dir);
  int field = 0;
  // Alt-F opens the same flags editor, and Up from the first set wraps to set D, field 4.
  h.console.Key(key::AltF).Key(key::Up).Then([&] { field = h.session.browse.CurrentField; });
  // Flag 1 of set D switched and switched back.
  bool popupsEmpty = false;
  h.console.Key(' ').Key(key::Left).Key(' ').Key(key::Esc).Then(
      [&] { popupsEmpty = h.session.screen.Popups.empty(); });
  h.console.Key(key::F10);
  auto outcome = h.Run();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(field, 4);
  EXPECT_TRUE(popupsEmpty);
  // F10 ends the editor, and the first line it leaves behind is checked exactly.
  EXPECT_EQ(outcome->LeaveLines.at(0), "Wrenlink User File Editor Version 1.17");
  EXPECT_EQ(dir.Read("USERS.BBS"), users);
}

}  // namespace
}  // namespace vuvi::test
