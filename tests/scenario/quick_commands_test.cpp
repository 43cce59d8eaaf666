// The browse loop's one-key commands: security level, jump to a record, city and alias
// capitalisation, the system totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/record_bytes.h"
#include "data/system_files.h"
#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// ShownNumber parses the five cells from column 11 on row 1, where the browse screen shows the
// current record number right-aligned. std::stoi skips the leading blanks of a value such as "
// 0" and throws if the cells hold no digits.
int ShownNumber(const EditorHarness& h) {
  return std::stoi(h.Text(11, 1, 5));
}

// The fixture gives each test its own temporary directory and a BbsFiles set that the test fills
// and then writes into that directory.
class QuickCommandsTest : public ::testing::Test {
 protected:
  TempDir dir;
  BbsFiles files;
};

// User 0 starts at security 10, so the prompt field opens as "10   ". Only 32500, 0, and "00042"
// ended by Down are stored. A value over 32500, a letter, a leading blank, a sign, the "$" form,
// an empty field and any entry ended by Esc all leave 10 in place.
TEST_F(QuickCommandsTest, AltSTakesOnlyWholeDecimalLevelsUpTo32500) {
  files.AddUser("Alpha");
  files.WriteTo(dir);
  struct Case {
    const char* typed;
    uint16_t end;
    uint16_t security;
  } cases[] = {
      {"32500", key::Enter, 32500}, {"32501", key::Enter, 10}, {"12a", key::Enter, 10},
      {"0", key::Enter, 0},         {"00042", key::Down, 42},  {" 12", key::Enter, 10},
      {"-1", key::Enter, 10},       {"$1F", key::Enter, 10},   {"", key::Enter, 10},
      {"777", key::Esc, 10},
  };
  for (const Case& c : cases) {
    const auto before = dir.Read("USERS.BBS");
    EditorHarness h(dir);
    std::string prompt, field, shown;
    uint8_t promptAttr = 0, fieldAttr = 0;
    uint16_t help = 0;
    // Then runs once Alt-S has been handled, so the prompt is captured while it is still open. The
    // values go into locals because they are compared only after Run returns.
    h.console.Key(key::AltS).Then([&] {
      prompt = h.Text(19, 9, 25);
      promptAttr = h.Attr(19, 9);
      field = h.Text(45, 9, 5);
      fieldAttr = h.Attr(45, 9);
      help = h.session.screen.HelpContext;
    });
    // Ctrl-Y empties the prefilled field, as in the other edit tests. Without it the empty case
    // would just keep the "10" already in the field.
    if (*c.typed != 0) {
      h.console.Type(c.typed);
    } else {
      h.console.Key(key::CtrlY);
    }
    h.console.Key(c.end).Then([&] { shown = h.Text(16, 6, 5); });
    h.console.Key(key::F10);
    // Run must yield a value before the session can be inspected. The typed text labels whichever
    // case failed.
    ASSERT_TRUE(h.Run().has_value()) << c.typed;
    EXPECT_EQ(prompt, "Enter New Security Level:");
    EXPECT_EQ(promptAttr, 0x70);
    EXPECT_EQ(field, "10   ");
    EXPECT_EQ(fieldAttr, 0x70);
    EXPECT_EQ(help, 4);
    EXPECT_EQ(UserAt(dir, 0).Security(), c.security) << c.typed;
    EXPECT_EQ(std::stoi(shown), c.security) << c.typed;
    // Closing the prompt must give back the editor's usual edit attribute and leave no popup on
    // the stack.
    EXPECT_EQ(h.session.input.EditAttr, 0x0E);
    EXPECT_TRUE(h.session.screen.Popups.empty());
    // Nothing but the two security bytes may change.
    auto after = dir.Read("USERS.BBS");
    // The loop compares every byte of the user file except offsets 132 and 133, the two security
    // bytes.
    for (size_t i = 0; i < after.size(); ++i) {
      if (i != 132 && i != 133) {
        EXPECT_EQ(after[i], before[i]) << c.typed << " byte " << i;
      }
    }
    files.WriteTo(dir);
  }
}

// Each session starts at record 3, and '7' opens the jump prompt already holding "7". With 100 or
// 76 users, "75" reaches record 75. With 75 users the last record is 74, so the view stays at 3.
// Enter alone jumps to 7, and Backspace, '0', Tab jumps to 0. A letter, Esc, "-1" and 70000 all
// leave record 3.
TEST_F(QuickCommandsTest, DigitOpensJumpToWithTheDigitAndTheNextDigitsAreAppended) {
  struct Case {
    int users;
    bool insertMode;
    std::vector<uint16_t> keys;  // after the first digit 7
    int shown;                   // record shown afterwards; the start is record 3
  } cases[] = {
      {100, true, {'5', key::Enter}, 75},
      {100, false, {'5', key::Enter}, 75},
      {76, true, {'5', key::Enter}, 75},
      {75, true, {'5', key::Enter}, 3},
      {100, true, {key::Enter}, 7},
      {100, true, {'x', key::Enter}, 3},
      {100, true, {'5', key::Esc}, 3},
      {100, true, {key::Backspace, '0', key::Tab}, 0},
      {100, true, {key::Backspace, '-', '1', key::Enter}, 3},
      {100, true, {'0', '0', '0', '0', key::Enter}, 3},  // 70000 is no record number
  };
  for (const Case& c : cases) {
    BbsFiles many;
    // The second AddUser argument alternates true and false, so the file mixes users with and
    // without an extra record.
    for (int i = 0; i < c.users; ++i) many.AddUser("User " + std::to_string(i), i % 2 == 0);
    many.WriteTo(dir);
    EditorHarness h(dir);
    std::string prompt, field;
    uint8_t fieldAttr = 0;
    uint16_t help = 0;
    bool insertDuring = true;
    h.console.Then([&] { h.session.input.InsertMode = c.insertMode; });
    h.console.Key('7').Then([&] {
      prompt = h.Text(19, 9, 19);
      field = h.Text(39, 9, 5);
      fieldAttr = h.Attr(39, 9);
      help = h.session.screen.HelpContext;
      insertDuring = h.session.input.InsertMode;
    });
    for (uint16_t k : c.keys) h.console.Key(k);
    int shown = -1;
    h.console.Then([&] { shown = ShownNumber(h); }).Key(key::F10);
    // The argument "3" makes the session start on record 3, the record that refused jumps must
    // leave in place.
    ASSERT_TRUE(h.Run({"3"}).has_value());
    EXPECT_EQ(prompt, "Enter User Pointer:");
    EXPECT_EQ(field, "7    ");
    EXPECT_EQ(fieldAttr, 0x70);
    EXPECT_EQ(help, 2);
    EXPECT_FALSE(insertDuring);
    EXPECT_EQ(h.session.input.InsertMode, c.insertMode);
    EXPECT_EQ(shown, c.shown) << c.users << " users";
    EXPECT_EQ(h.session.browse.CurrentRecord, c.shown);
  }
}

// Starting at record 5, '6' followed by "5536" forms 65536 and "9999" forms 69999. Both are
// refused and record 5 stays. "5535" forms 65535, which is accepted even though only record 0
// holds a real user.
TEST_F(QuickCommandsTest, JumpToTakesNoNumberPastTheLastSixteenBitRecord) {
  files.AddUser("Alpha", false);
  files.WriteTo(dir);
  // A user file of 70,000 records: 65536 must not wrap round to record 0.
  std::filesystem::resize_file(dir.File("USERS.BBS"), uintmax_t{70000} * UserRecord::kSize);
  struct Case {
    const char* typed;  // after the digit 6
    int shown;
  } cases[] = {{"5536", 5}, {"9999", 5}, {"5535", 65535}};
  for (const Case& c : cases) {
    EditorHarness h(dir);
    int shown = -1;
    h.console.Key('6').Type(c.typed).Key(key::Enter).Then([&] { shown = ShownNumber(h); });
    h.console.Key(key::F10);
    ASSERT_TRUE(h.Run({"5"}).has_value());
    EXPECT_EQ(shown, c.shown) << c.typed;
  }
}

// Each letter after a blank or a hyphen is raised, and every other letter is lowered. An
// apostrophe does not start a new word, so "o'BRIEN" becomes "O'brien". An empty city stays empty.
TEST_F(QuickCommandsTest, ShiftF2CapitalisesTheCityAndWritesIt) {
  struct Case {
    const char* city;
    const char* capitalised;
  } cases[] = {{"new york-city", "New York-City"},
               {"o'BRIEN", "O'brien"},
               {"ST. PETERSBURG", "St. Petersburg"},
               {"", ""}};
  for (const Case& c : cases) {
    BbsFiles one;
    one.AddUser("Alpha", true, c.city);
    // A non-zero byte 157 is part of the expected record too. The command must therefore rewrite
    // only the city and keep this byte.
    one.Users[0].Bytes[157] = 0x66;
    one.WriteTo(dir);
    EditorHarness h(dir);
    std::string shown;
    std::vector<uint8_t> attrs;
    // The 25 cells of the city field on row 4 and their attributes are captured right after
    // Shift-F2.
    h.console.Key(key::ShiftF2).Then([&] {
      shown = h.Text(16, 4, 25);
      for (int col = 16; col < 16 + 25; ++col) attrs.push_back(h.Attr(col, 4));
    });
    h.console.Key(key::F10);
    ASSERT_TRUE(h.Run().has_value());
    UserRecord expected = one.Users[0];
    expected.SetCity(c.capitalised);
    EXPECT_EQ(UserAt(dir, 0).Bytes, expected.Bytes) << c.city;
    const std::string capitalised = c.capitalised;
    // The shown city is padded with blanks to the 25-cell field width.
    EXPECT_EQ(shown, capitalised + std::string(25 - capitalised.size(), ' '));
    for (size_t i = 0; i < attrs.size(); ++i) {
      // Cells holding text carry the edit attribute 0x0E, and the blank cells after the text carry
      // 0x07.
      EXPECT_EQ(attrs[i], i < capitalised.size() ? 0x0E : 0x07) << c.city << " column " << i;
    }
  }
}

// Alpha (record 0) has an extra record and Bravo (record 1) has none. On Bravo, Shift-F3 must
// leave both files and row 3 untouched. On Alpha, only WUSERS.BBS changes.
TEST_F(QuickCommandsTest, ShiftF3CapitalisesTheAliasOnlyForAUserWithAnExtraRecord) {
  files.AddUser("Alpha", true);
  files.AddUser("Bravo", false);
  files.Extras[0].SetAlias("the DARK knight");
  files.WriteTo(dir);
  const auto users = dir.Read("USERS.BBS");
  const auto extras = dir.Read("WUSERS.BBS");

  {
    EditorHarness h(dir);
    std::string before, after;
    // Row 3 is captured before and after the key, which shows that nothing was redrawn for Bravo.
    h.console.Then([&] { before = h.Row(3); }).Key(key::ShiftF3).Then([&] { after = h.Row(3); });
    h.console.Key(key::F10);
    ASSERT_TRUE(h.Run({"1"}).has_value());
    EXPECT_EQ(dir.Read("USERS.BBS"), users);
    EXPECT_EQ(dir.Read("WUSERS.BBS"), extras);
    EXPECT_EQ(after, before);
  }
  {
    EditorHarness h(dir);
    std::string shown;
    // The alias occupies 35 cells on row 3: the 15 capitalised characters plus 20 blanks.
    h.console.Key(key::ShiftF3).Then([&] { shown = h.Text(16, 3, 35); }).Key(key::F10);
    ASSERT_TRUE(h.Run({"0"}).has_value());
    ExtraUserRecord expected = files.Extras[0];
    expected.SetAlias("The Dark Knight");
    EXPECT_EQ(ExtraAt(dir, 0).Bytes, expected.Bytes);
    EXPECT_EQ(dir.Read("USERS.BBS"), users);
    EXPECT_EQ(shown, "The Dark Knight" + std::string(20, ' '));
  }
}

// On page 2 the city and alias are not on screen. Both commands must still write the files while
// the whole video buffer stays the same.
TEST_F(QuickCommandsTest, OnPage2CityAndAliasChangeInTheFilesWithoutRedrawing) {
  files.AddUser("Alpha", true, "new york-city");
  files.Extras[0].SetAlias("the DARK knight");
  files.WriteTo(dir);
  EditorHarness h(dir);
  VideoMemory before{}, after{};
  h.console.Key(key::PgDn).Then([&] { before = h.session.screen.Video; });
  h.console.Key(key::ShiftF2).Key(key::ShiftF3).Then([&] { after = h.session.screen.Video; });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_TRUE(before == after);
  EXPECT_EQ(UserAt(dir, 0).City(), "New York-City");
  EXPECT_EQ(ExtraAt(dir, 0).Alias(), "The Dark Knight");
}

// Every SystemTotalsTest starts with one user and no SYSINFO.BBS unless the test writes one.
class SystemTotalsTest : public QuickCommandsTest {
 protected:
  void SetUp() override {
    files.AddUser("Alpha");
    files.WriteTo(dir);
  }
  // ReadSysInfo copies at most kSize bytes, so a short file leaves the remaining bytes as a
  // default SystemInfo. The size check uses EXPECT, so the byte comparison still runs after a size
  // mismatch.
  SystemInfo ReadSysInfo() {
    SystemInfo info;
    auto bytes = dir.Read("SYSINFO.BBS");
    EXPECT_EQ(bytes.size(), SystemInfo::kSize);
    std::copy_n(bytes.begin(), std::min(bytes.size(), SystemInfo::kSize), info.Bytes.begin());
    return info;
  }
};

// Shift-F4 switches to page 2 and edits the total calls (field 1). Enter moves to the last caller
// (field 2). Esc then 'y' writes the file and returns to page 1. Every byte not set here must be
// zero.
TEST_F(SystemTotalsTest, YesCreatesSysinfoWithTheValuesAndZerosElsewhere) {
  ASSERT_FALSE(dir.Exists("SYSINFO.BBS"));
  EditorHarness h(dir);
  int pageDuring = 0, pageAfter = 0, fieldFirst = 0, fieldSecond = 0;
  uint16_t help = 0;
  uint8_t barDuring = 0, barAfter = 0, editAttr = 0, doneAttr = 0;
  h.console.Key(key::ShiftF4).Then([&] {
    pageDuring = h.session.browse.ScreenPage;
    help = h.session.screen.HelpContext;
    barDuring = h.session.screen.LastKeyBar;
    fieldFirst = h.session.browse.CurrentField;
    editAttr = h.Attr(37, 19);
  });
  h.console.Type("1234").Key(key::Enter).Then([&] {
    fieldSecond = h.session.browse.CurrentField;
    doneAttr = h.Attr(37, 19);
  });
  h.console.Type("Joe Caller").Key(key::Esc).Key('y').Then([&] {
    pageAfter = h.session.browse.ScreenPage;
    barAfter = h.session.screen.LastKeyBar;
  });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());

  EXPECT_EQ(pageDuring, 2);
  EXPECT_EQ(pageAfter, 1);
  EXPECT_EQ(help, 72);
  EXPECT_EQ(barDuring, 5);
  EXPECT_EQ(barAfter, 1);
  EXPECT_EQ(fieldFirst, 1);
  EXPECT_EQ(fieldSecond, 2);
  EXPECT_EQ(editAttr, 0x0F);
  EXPECT_EQ(doneAttr, 0x07);
  EXPECT_EQ(h.session.input.EditAttr, 0x0E);
  EXPECT_EQ(h.session.input.DoneAttr, 0x0E);

  SystemInfo expected;
  expected.SetTotalCalls(1234);
  expected.SetLastCaller("Joe Caller");
  EXPECT_EQ(ReadSysInfo().Bytes, expected.Bytes);
}

// The old file is 30 bytes longer than kSize and filled with 0x77, with byte 4 at 3. Saving writes
// exactly kSize bytes: byte 4 becomes 2, bytes 5 and 6 take "Al", and the other bytes up to kSize
// stay 0x77. Enter after Esc is the answer that saves here.
TEST_F(SystemTotalsTest, YesRewritesAnExistingFileKeepingItsOtherBytes) {
  std::vector<uint8_t> old(SystemInfo::kSize + 30, 0x77);
  old[4] = 3;  // LastCaller "www"
  dir.Write("SYSINFO.BBS", old);
  EditorHarness h(dir);
  h.console.Key(key::ShiftF4).Key(key::Down).Key(key::CtrlY).Type("Al");
  h.console.Key(key::Up).Type("abc").Key(key::Esc).Key(key::Enter).Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  std::vector<uint8_t> expected(old.begin(), old.begin() + SystemInfo::kSize);
  expected[4] = 2;
  expected[5] = 'A';
  expected[6] = 'l';
  // "abc" is no number: the total keeps its old value.
  EXPECT_EQ(dir.Read("SYSINFO.BBS"), expected);
}

// The first callback runs before any key and appends a record to USERS.BBS. Both the page-2 switch
// and the return to page 1 must count two records.
TEST_F(SystemTotalsTest, PageSwitchesShowTheCountOfRecordsNowInTheUserFile) {
  EditorHarness h(dir);
  std::string during, after;
  h.console.Then([&] {
    // Another node adds a user while the editor runs.
    auto users = dir.Read("USERS.BBS");
    const UserRecord added = MakeUser("Added Elsewhere");
    users.insert(users.end(), added.Bytes.begin(), added.Bytes.end());
    dir.Write("USERS.BBS", users);
  });
  h.console.Key(key::ShiftF4).Then([&] { during = h.Text(16, 1, 3); });
  h.console.Key(key::Esc).Key('n').Then([&] { after = h.Text(16, 1, 3); });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(during, "/2 ");
  EXPECT_EQ(after, "/2 ");
}

// "55" is typed and kept through PgDn. Esc and 'n' skip the write but keep 55 in memory, and the
// later 'y' writes it. The second Shift-F4 is pressed on page 2, so the session ends on page 2.
TEST_F(SystemTotalsTest, NoKeepsTheEditedValuesInMemoryForALaterYes) {
  EditorHarness h(dir);
  std::string calls, callsField;
  h.console.Key(key::ShiftF4).Type("55").Key(key::PgDn).Then([&] {
    callsField = h.Text(37, 19, 9);
  });
  h.console.Key(key::Esc).Key('n').Key(key::PgDn).Then([&] { calls = h.Text(37, 19, 2); });
  h.console.Key(key::ShiftF4).Then([&] { EXPECT_FALSE(dir.Exists("SYSINFO.BBS")); });
  h.console.Key(key::Esc).Key(key::Esc).Key(key::Esc).Key('y').Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(callsField, "55       ");  // PgDn edits the same item again
  EXPECT_EQ(calls, "55");
  EXPECT_EQ(h.session.browse.ScreenPage, 2);  // started on page 2: no switch back
  SystemInfo expected;
  expected.SetTotalCalls(55);
  EXPECT_EQ(ReadSysInfo().Bytes, expected.Bytes);
}

}  // namespace
}  // namespace vuvi::test
