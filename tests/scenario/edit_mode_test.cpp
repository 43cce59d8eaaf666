// Edit mode (F2): the walk over the 34 fields, the save question and what each answer writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/name_index.h"
#include "data/record_bytes.h"
#include "input/field_input.h"
#include "platform/errors.h"
#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// Row of each field's first character on its page, by field number.
constexpr int kFieldRow[35] = {0,  2,  3,  4,  5,  6,  8,  8,  10, 10, 11, 11,
                               12, 13, 15, 15, 16, 16, 17, 17, 18, 18, 20, 20,
                               21, 22, 5,  6,  7,  8,  10, 11, 13, 14, 15};

// The keys that walk from Name down to field n of a user with an extra record.
std::vector<uint16_t> DownTo(int field) {
  // The walk starts in field 1, Name, and for a user with an extra record each Down goes to the
  // next field. Field n therefore takes n - 1 presses; DownTo(12), for example, is eleven Downs.
  // It is only valid for such a user.
  return std::vector<uint16_t>(field - 1, key::Down);
}

class EditModeTest : public ::testing::Test {
 protected:
  // Alpha (with extra) is record 0, Bravo (without) record 1, Charlie (with extra) record 2.
  void SetUp() override {
    // The order fixes the record numbers passed to Run: "0" is Alpha, "1" Bravo, "2" Charlie.
    // Charlie's extra record is Extras[1].
    files.AddUser("Alpha", true);
    files.AddUser("Bravo", false);
    files.AddUser("Charlie", true);
    // Bytes the editor never interprets must survive every save.
    for (UserRecord& u : files.Users) {
      u.Bytes[150] = 0x5A;
      u.Bytes[151] = 0xA5;
      u.Bytes[155] = 0x11;
      u.Bytes[157] = 0x99;
      u.SetAttrib(0x80);
    }
    for (ExtraUserRecord& e : files.Extras) {
      // The extra records get their own marker bytes, at offsets 47 and 300.
      e.Bytes[47] = 0x42;
      e.Bytes[300] = 0x24;
    }
  }
  // SetUp does not write the files, so a test can change them first, as the protocol test does
  // before each case.
  void Write() { files.WriteTo(dir); }

  TempDir dir;
  BbsFiles files;
};

struct WalkCase {
  const char* what;
  bool withExtra;
  // When set, PgDn is pressed in the browse screen before F2, so editing begins on page 2.
  bool startOnPage2;
  std::vector<uint16_t> keys;  // pressed after F2
  int field;                   // field being edited afterwards
};

TEST_F(EditModeTest, FieldWalkFollowsTheOrderAndPassesOverMissingExtraFields) {
  Write();
  // Without an extra record the walk from Name goes 1, 3..9, 14..19, 22, 23, 29..32.
  auto downs = [](int n) { return std::vector<uint16_t>(n, key::Down); };
  // Trace for "Down in Last time" without an extra record: seven Downs walk 3, 4, 5, 6, 7, 8, 9
  // and the eighth jumps to 14. Fifteen end on 23 and sixteen jump to 29. Up from Name wraps to 32
  // without an extra record and to 34 with one.
  const WalkCase cases[] = {
      {"extra: Down in Name", true, false, {key::Down}, 2},
      {"no extra: Down in Name", false, false, {key::Down}, 3},
      {"no extra: down to Last time", false, false, downs(7), 9},
      {"no extra: Down in Last time", false, false, downs(8), 14},
      {"no extra: down to Elapsed", false, false, downs(15), 23},
      {"no extra: Down in Elapsed", false, false, downs(16), 29},
      {"no extra: Up in Name", false, false, {key::Up}, 32},
      {"extra: Up in Name", true, false, {key::Up}, 34},
      {"extra: Down in Sex", true, false, {key::Up, key::Down}, 1},
      {"extra: Tab and Shift-Tab", true, false, {key::Tab, key::Tab, key::ShiftTab}, 2},
      {"extra: Enter goes on", true, false, {key::Enter, key::Enter}, 3},
      {"extra: PgDn on page 1", true, false, {key::Down, key::Down, key::PgDn}, 26},
      {"no extra: PgDn on page 1", false, false, {key::Down, key::PgDn}, 29},
      {"extra: PgUp on page 2", true, false, {key::PgDn, key::Down, key::PgUp}, 1},
      {"extra: PgUp on page 1 stays", true, false, {key::Down, key::PgUp}, 2},
      {"extra: PgDn on page 2 stays", true, false, {key::PgDn, key::Down, key::PgDn}, 27},
      {"extra: entered on page 2", true, true, {}, 26},
      {"no extra: entered on page 2", false, true, {}, 29},
      {"no extra: Up from Screen len", false, true, {key::Up}, 23},
  };
  for (const WalkCase& c : cases) {
    EditorHarness h(dir);
    int field = -1, page = -1, cursorRow = -1;
    if (c.startOnPage2) h.console.Key(key::PgDn);
    h.console.Key(key::F2);
    for (uint16_t k : c.keys) h.console.Key(k);
    h.console.Then([&] {
      field = h.session.browse.CurrentField;
      page = h.session.browse.ScreenPage;
      cursorRow = h.session.screen.CursorRow;
    });
    // Esc asks the save question and 'n' discards, so the file stays the same for the next case.
    h.console.Key(key::Esc).Key('n').Key(key::F10);
    auto outcome = h.Run({c.withExtra ? "0" : "1"});
    ASSERT_TRUE(outcome.has_value()) << c.what;
    EXPECT_EQ(field, c.field) << c.what;
    // Fields 26 to 34 are on page 2 and the rest on page 1.
    EXPECT_EQ(page, c.field >= 26 ? 2 : 1) << c.what;
    EXPECT_EQ(cursorRow, kFieldRow[c.field]) << c.what;
  }
}

TEST_F(EditModeTest, PageChangeRedrawsThePageAndTheRecordCount) {
  Write();
  EditorHarness h(dir);
  std::string page2Name, count, page1Row;
  uint8_t countAttr = 0, barDuring = 0, barAfter = 0;
  // Up from Name wraps to field 34 on page 2. The callback sees page 2, with the name on row 3,
  // the record count 3 drawn at column 17 of the top row, and key bar 5 while editing.
  h.console.Key(key::F2).Key(key::Up).Then([&] {
    page2Name = h.Text(16, 3, 5);
    count = h.Text(17, 1, 1);
    countAttr = h.Attr(17, 1);
    barDuring = h.session.screen.LastKeyBar;
  });
  // Down from 34 wraps back to Name on page 1, where the name is on row 2.
  h.console.Key(key::Down).Then([&] { page1Row = h.Text(16, 2, 5); });
  h.console.Key(key::Up).Key(key::Esc).Key('n').Then(
      [&] { barAfter = h.session.screen.LastKeyBar; });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(page2Name, "Alpha");
  EXPECT_EQ(page1Row, "Alpha");
  EXPECT_EQ(count, "3");
  EXPECT_EQ(countAttr, 0x0F);
  EXPECT_EQ(barDuring, 5);
  EXPECT_EQ(barAfter, 1);
  // The last Up leaves editing on page 2, and the browse screen keeps that page instead of
  // returning to page 1.
  EXPECT_EQ(h.session.browse.ScreenPage, 2);  // the page of the last field edited stays
}

TEST_F(EditModeTest, EscEscGoesOnInTheSameFieldWithTheTextAsEdited) {
  Write();
  EditorHarness h(dir);
  int field = 0;
  std::string shown;
  bool popupOpen = true;
  // Two Downs reach field 3, the city. The first Esc asks the save question and the second Esc
  // dismisses it, returning to field 3 with the typed text still there. The last Esc asks again
  // and 'y' saves "Oslo".
  h.console.Key(key::F2).Key(key::Down).Key(key::Down).Type("Oslo").Key(key::Esc).Key(key::Esc);
  h.console.Then([&] {
    field = h.session.browse.CurrentField;
    shown = h.Text(16, 4, 4);
    popupOpen = !h.session.screen.Popups.empty();
  });
  h.console.Key(key::Esc).Key('y').Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(field, 3);
  EXPECT_EQ(shown, "Oslo");
  EXPECT_FALSE(popupOpen);
  EXPECT_EQ(UserAt(dir, 0).City(), "Oslo");
}

TEST_F(EditModeTest, NoThrowsEveryChangeAway) {
  Write();
  const auto usersBefore = dir.Read("USERS.BBS");
  const auto extrasBefore = dir.Read("WUSERS.BBS");
  EditorHarness h(dir);
  std::string name, credit, sex;
  // Changes on both pages: name, alias and city, then credit in field 30 and sex in field 34 after
  // PgDn to field 26. The capital 'N' must count as no.
  h.console.Key(key::F2).Type("Zed").Key(key::Down).Type("Zorro").Key(key::Down).Type("Rome");
  h.console.Key(key::PgDn).Key(key::Down).Key(key::Down).Key(key::Down).Key(key::Down);
  h.console.Type("999").Key(key::Down).Key(key::Down).Key(key::Down).Key(key::Down).Type("f");
  h.console.Key(key::Esc).Key('N').Then([&] {
    // After 'N', page 2 shows the stored values again: the name on row 3, credit on row 10 and sex
    // on row 15.
    name = h.Text(16, 3, 5);
    credit = h.Text(16, 10, 5);
    sex = h.Text(16, 15, 6);
  });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(dir.Read("USERS.BBS"), usersBefore);
  EXPECT_EQ(dir.Read("WUSERS.BBS"), extrasBefore);
  EXPECT_EQ(name, "Alpha");
  EXPECT_EQ(credit, "0    ");
  EXPECT_EQ(sex, " Male ");
  // The in-memory records are restored too, not just the screen.
  EXPECT_EQ(h.session.store.User.Name(), "Alpha");
  EXPECT_EQ(h.session.store.Extra.Alias(), files.Extras[0].Alias());
}

TEST_F(EditModeTest, YesWritesBothRecordsAndTheNameIndexEntry) {
  Write();
  // Four index entries filled with 0xAA, so any byte written outside entry 2 shows up.
  std::vector<uint8_t> index(4 * NameIndexEntry::kSize, 0xAA);
  dir.Write("NAMEIDX.BBS", index);
  EditorHarness h(dir);
  std::string shownName;
  // Run starts on Charlie, record 2. "JOHN SMITH" is stored capitalised as "John Smith" in both
  // records, and the alias becomes "Handy".
  h.console.Key(key::F2).Type("JOHN SMITH").Key(key::Down).Type("Handy").Key(key::Esc);
  h.console.Key('Y').Then([&] { shownName = h.Text(16, 2, 11); });
  h.console.Key(key::F10);
  auto outcome = h.Run({"2"});
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->ExitCode, 0);

  // The user record: only the name changed.
  UserRecord expectedUser = files.Users[2];
  expectedUser.SetName("John Smith");
  EXPECT_EQ(UserAt(dir, 2).Bytes, expectedUser.Bytes);
  // The extra record: the name copy and the alias changed.
  ExtraUserRecord expectedExtra = files.Extras[1];
  expectedExtra.SetName("John Smith");
  expectedExtra.SetAlias("Handy");
  EXPECT_EQ(ExtraAt(dir, 1).Bytes, expectedExtra.Bytes);
  EXPECT_EQ(shownName, "John Smith ");

  // Entry 2 of the index, nothing else.
  auto after = dir.Read("NAMEIDX.BBS");
  ASSERT_EQ(after.size(), index.size());
  std::array<uint8_t, 9> entry{};
  // Entries are nine bytes each, so entry 2 spans bytes 18 to 26. It holds the name's CRC at 0,
  // the alias's CRC at 4 and a zero byte at 8.
  std::copy_n(after.begin() + 18, 9, entry.begin());
  EXPECT_EQ(GetU32(entry, 0), NameCrc("John Smith"));
  // NameCrc gives the same value for both spellings of the name.
  EXPECT_EQ(GetU32(entry, 0), NameCrc("JOHN SMITH"));
  EXPECT_EQ(GetU32(entry, 4), NameCrc("Handy"));
  EXPECT_EQ(entry[8], 0);
  for (size_t i = 0; i < after.size(); ++i) {
    if (i < 18 || i >= 27) {
      EXPECT_EQ(after[i], 0xAA) << i;
    }
  }
}

TEST_F(EditModeTest, YesWithoutChangesWritesTheSameBytesAndTheIndexEntry) {
  Write();
  const auto usersBefore = dir.Read("USERS.BBS");
  const auto extrasBefore = dir.Read("WUSERS.BBS");
  dir.Write("NAMEIDX.BBS", std::vector<uint8_t>(2 * NameIndexEntry::kSize, 0));
  EditorHarness h(dir);
  // Bravo, record 1, saved with no change. Enter on the question counts as yes; the record files
  // must come back byte for byte, while entry 1 of the index, at byte 9, is written.
  h.console.Key(key::F2).Key(key::Esc).Key(key::Enter).Key(key::F10);  // Enter = YES
  ASSERT_TRUE(h.Run({"1"}).has_value());
  EXPECT_EQ(dir.Read("USERS.BBS"), usersBefore);
  EXPECT_EQ(dir.Read("WUSERS.BBS"), extrasBefore);
  auto index = dir.Read("NAMEIDX.BBS");
  ASSERT_EQ(index.size(), 18u);
  // Bravo has no extra record: the alias CRC is the name's.
  EXPECT_EQ(GetU32(std::span<const uint8_t>(index).subspan(9), 0), NameCrc("Bravo"));
  EXPECT_EQ(GetU32(std::span<const uint8_t>(index).subspan(9), 4), NameCrc("Bravo"));
}

TEST_F(EditModeTest, NameOfAUserWithoutExtraRecordIsCapitalisedAndNoExtraIsWritten) {
  Write();
  const auto extrasBefore = dir.Read("WUSERS.BBS");
  EditorHarness h(dir);
  h.console.Key(key::F2).Type("mary-ann o.BRIEN").Key(key::Esc).Key('y').Key(key::F10);
  ASSERT_TRUE(h.Run({"1"}).has_value());
  // Bravo's name is capitalised: a capital starts the name and follows each '-' and '.' and blank,
  // and the rest are lower case.
  EXPECT_EQ(UserAt(dir, 1).Name(), "Mary-Ann O.Brien");
  EXPECT_EQ(dir.Read("WUSERS.BBS"), extrasBefore);
  // An existing index gets its entry written, as the previous test shows, but a missing one is
  // never created.
  EXPECT_FALSE(dir.Exists("NAMEIDX.BBS"));  // never created
}

TEST_F(EditModeTest, PasswordIsStoredWithOnlyItsFirstLetterInCapitalsAndShownAsStars) {
  Write();
  EditorHarness h(dir);
  std::string shown;
  uint8_t attr = 0;
  // Three Downs reach field 4, the password. "sECRETWORD" is stored as "Secretword".
  h.console.Key(key::F2).Key(key::Down).Key(key::Down).Key(key::Down).Type("sECRETWORD");
  h.console.Key(key::Down).Then([&] {
    shown = h.Text(16, 5, 15);
    attr = h.Attr(16, 5);
  });
  h.console.Key(key::Esc).Key('y').Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(UserAt(dir, 0).Password(), "Secretword");
  // After leaving the field, the ten letters show as ten stars padded to fifteen, in attribute
  // 0x0E.
  EXPECT_EQ(shown, "**********     ");
  EXPECT_EQ(attr, 0x0E);
}

TEST_F(EditModeTest, BirthdayAndExpirationUpdateAgeAndDaysLeftAtOnce) {
  // The clock stands at 3 Feb 1992.
  struct Case {
    int field;
    const char* typed;  // DD.MM.YY as typed
    int column, row, width;
    const char* shown;
  } cases[] = {
      {12, "24.12.60", 44, 12, 3, " 31"},  {12, "03.02.60", 44, 12, 3, " 32"},
      {12, "01.01.00", 44, 12, 3, "???"},  {13, "05.02.92", 44, 13, 4, "   2"},
      {13, "01.01.91", 44, 13, 4, "   0"}, {13, "31.02.92", 44, 13, 4, "????"},
  };
  Write();
  for (const Case& c : cases) {
    EditorHarness h(dir);
    std::string shown;
    h.console.Key(key::F2);
    for (uint16_t k : DownTo(c.field)) h.console.Key(k);
    h.console.Type(c.typed).Key(key::Enter).Then([&] { shown = h.Text(c.column, c.row, c.width); });
    h.console.Key(key::Esc).Key('n').Key(key::F10);
    ASSERT_TRUE(h.Run().has_value()) << c.typed;
    EXPECT_EQ(shown, c.shown) << c.typed;
  }
}

TEST_F(EditModeTest, ProtocolLetterAndSexAreStoredByTheirRules) {
  struct Case {
    uint8_t protocolBefore;
    const char* typed;
    uint8_t protocolAfter;
  } cases[] = {{'Z', " ", 0},  {0, "x", 'X'},   {'Z', "", 'Z'}, {'q', "r", 'R'},
               {0, "7?", 0},   {'A', "?", 'A'},  // only letters and the blank can be typed
               {'q', "", 'q'},                   // shown as Q: passed over it is no change,
               {'q', "Q", 'q'}};                 // and neither is typing what is shown
  for (const Case& c : cases) {
    // Field 33 is the default protocol. A blank clears it to 0, a letter is stored in upper case,
    // and typing nothing keeps it. Digits and '?' are refused, and a lower-case 'q' kept or
    // retyped as 'Q' stays lower case.
    files.Extras[0].SetDefaultProtocol(c.protocolBefore);
    Write();
    EditorHarness h(dir);
    h.console.Key(key::F2);
    for (uint16_t k : DownTo(33)) h.console.Key(k);
    h.console.Type(c.typed).Key(key::Esc).Key('y').Key(key::F10);
    ASSERT_TRUE(h.Run().has_value());
    EXPECT_EQ(ExtraAt(dir, 0).DefaultProtocol(), c.protocolAfter) << c.typed;
  }

  // The high bits and kMailCheck are set beforehand, so the checks show that typing 'f' or 'm' in
  // field 34 sets or clears only kFemale. The 'm' run starts from the file the 'f' run saved.
  files.Extras[0].SetAttrib2(0xFC00 | attrib2::kMailCheck);
  Write();
  for (const char* typed : {"f", "m"}) {
    EditorHarness h(dir);
    h.console.Key(key::F2).Key(key::Up).Type(typed).Key(key::Esc).Key('y').Key(key::F10);
    ASSERT_TRUE(h.Run().has_value());
    const uint16_t expected =
        0xFC00 | attrib2::kMailCheck | (typed[0] == 'f' ? attrib2::kFemale : 0);
    EXPECT_EQ(ExtraAt(dir, 0).Attrib2(), expected) << typed;
  }
}

TEST_F(EditModeTest, NumberFieldsKeepTheirRangeAndStoreIntoTheirOwnWidth) {
  files.Users[0].SetUploads(60000);
  Write();
  using Read = int64_t (*)(const TempDir&);
  // Captureless lambdas convert to the plain Read pointer type, so every case can hold its reader
  // in the same field.
  const Read security = [](const TempDir& d) -> int64_t { return UserAt(d, 0).Security(); };
  const Read uploads = [](const TempDir& d) -> int64_t { return UserAt(d, 0).Uploads(); };
  const Read minutes = [](const TempDir& d) -> int64_t { return ExtraAt(d, 0).TotalMinutes(); };
  const Read todayKb = [](const TempDir& d) -> int64_t { return UserAt(d, 0).TodayKb(); };
  const Read calls = [](const TempDir& d) -> int64_t { return ExtraAt(d, 0).TodayCalls(); };
  const Read screenLen = [](const TempDir& d) -> int64_t { return UserAt(d, 0).ScreenLength(); };
  const Read credit = [](const TempDir& d) -> int64_t { return UserAt(d, 0).Credit(); };
  struct Case {
    int field;
    const char* typed;  // empty: the field is left with Enter untouched
    Read read;
    int64_t expected;
  } cases[] = {
      {5, "32500", security, 32500}, {5, "32501", security, 10},
      {14, "", uploads, 60000},      {14, "64500", uploads, 64500},
      {14, "64501", uploads, 60000}, {20, "99999999", minutes, 99999999},
      {20, "-1", minutes, 0},        {22, "-300", todayKb, -300},
      {22, "32001", todayKb, 0},     {24, "255", calls, 255},
      {24, "256", calls, 0},         {29, "69", screenLen, 69},
      {29, "70", screenLen, 24},     {29, "11", screenLen, 24},
      {30, "12 ", credit, 0},        {30, "$1F", credit, 31},
  };
  for (const Case& c : cases) {
    EditorHarness h(dir);
    h.console.Key(key::F2);
    for (uint16_t k : DownTo(c.field)) h.console.Key(k);
    h.console.Type(c.typed).Key(key::Enter).Key(key::Esc).Key('y').Key(key::F10);
    ASSERT_TRUE(h.Run().has_value()) << c.field << " " << c.typed;
    EXPECT_EQ(c.read(dir), c.expected) << c.field << " " << c.typed;
    // Restore the file for the next case.
    files.WriteTo(dir);
  }

  // An unsigned value above 32767 reaches the editor as itself, not as a negative number.
  EditorHarness h(dir);
  std::string shown;
  h.console.Key(key::F2);
  for (uint16_t k : DownTo(14)) h.console.Key(k);
  // DownTo(14) reaches the uploads field on row 15. The stored 60000 must show as 60000, not as a
  // negative value.
  h.console.Then([&] { shown = h.Text(16, 15, 5); });
  h.console.Key(key::Esc).Key('n').Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  EXPECT_EQ(shown, "60000");
}

TEST_F(EditModeTest, FieldsOfPage2AreEditedOnPage2) {
  Write();
  EditorHarness h(dir);
  // PgDn then F2 starts on field 26, the view file. The next two Downs reach the first menu and
  // the language file.
  h.console.Key(key::PgDn).Key(key::F2).Type("VIEW.TXT").Key(key::Down).Type("MAIN");
  h.console.Key(key::Down).Type("FINNISH").Key(key::Esc).Key('y').Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  const ExtraUserRecord e = ExtraAt(dir, 0);
  EXPECT_EQ(e.ViewFile(), "VIEW.TXT");
  EXPECT_EQ(e.FirstMenu(), "MAIN");
  EXPECT_EQ(e.LanguageFile(), "FINNISH");
}

TEST_F(EditModeTest, LeavingHidesTheCursorAndPutsItTopLeft) {
  Write();
  EditorHarness h(dir);
  uint16_t shape = 0;
  int column = 0, row = 0;
  uint8_t bar = 0;
  // The check runs at the browse loop's next wait, before its own pass could change anything
  // but the cursor shape, which it hides as well.
  h.console.Key(key::F2).Key(key::Esc).Key('n').Then([&] {
    shape = h.session.screen.CursorShape;
    column = h.session.screen.CursorColumn;
    row = h.session.screen.CursorRow;
    bar = h.session.screen.LastKeyBar;
  });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());
  // Leaving edit mode must hide the cursor, put it at (1,1) and restore key bar 1.
  EXPECT_EQ(shape, kHiddenCursor);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(bar, 1);
}

// A confirmed save whose write fails must not pass for saved: the program ends with the
// run-time error of the failed write and the files stay as they were.
TEST_F(EditModeTest, FailedSaveWriteEndsWithItsRunTimeError) {
  Write();
  // Twenty-seven zero bytes are three entries, enough to include Alpha's entry 0.
  dir.Write("NAMEIDX.BBS", std::vector<uint8_t>(27, 0));
  const auto usersBefore = dir.Read("USERS.BBS");
  const auto extrasBefore = dir.Read("WUSERS.BBS");
  // The first pass makes the users file fail and the second the extra file.
  for (bool failExtra : {false, true}) {
    EditorHarness h(dir);
    // The handle is swapped after Esc has asked the question and before 'y' confirms, so only the
    // save's write meets it.
    h.console.Key(key::F2).Type("Someone New").Key(key::Esc).Then([&] {
      // The same file, open for reading only: the record reads as the user, its write fails.
      const std::string name = failExtra ? "WUSERS.BBS" : "USERS.BBS";
      RecordFile readOnly;
      ASSERT_TRUE(readOnly.OpenReadOnly(dir.File(name),
                                        failExtra ? ExtraUserRecord::kSize : UserRecord::kSize));
      (failExtra ? h.session.store.ExtraFile : h.session.store.UsersFile) = std::move(readOnly);
    });
    h.console.Key('y').Key(key::F10);
    auto outcome = h.Run();
    ASSERT_TRUE(outcome.has_value());
    // A handle open for reading only refuses the write: run-time error 103 (a full disk, 101,
    // is the fault table's).
    EXPECT_EQ(outcome->ExitCode, kErrFileNotOpen) << failExtra;
    ASSERT_FALSE(outcome->LeaveLines.empty());
    EXPECT_NE(outcome->LeaveLines[0].find("103"), std::string::npos);
    // USERS.BBS is checked only on the pass where its own write fails.
    if (!failExtra) {
      EXPECT_EQ(dir.Read("USERS.BBS"), usersBefore);
    }
    EXPECT_EQ(dir.Read("WUSERS.BBS"), extrasBefore);
    // On both passes the index keeps its zero bytes, so a failed record write leaves the index
    // unwritten.
    EXPECT_EQ(dir.Read("NAMEIDX.BBS"), std::vector<uint8_t>(27, 0)) << failExtra;
  }
}

}  // namespace
}  // namespace vuvi::test
