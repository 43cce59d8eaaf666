// F4, the user search, driven through the whole editor with scripted keys.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "search/sort_engine.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// Field menu items.
constexpr int kName = 1;
constexpr int kCity = 2;
constexpr int kAlias = 3;
// Each field constant is a 1-based position in the F4 menu. Search() presses Down one time fewer
// than the value, so kCity takes one Down and kSecurity takes three. The fifth item, Exit, is
// reached with End instead.
constexpr int kSecurity = 4;

// The hit list popup: (8,7)-(72,18), ten lines from row 8, text from column 9.
constexpr int kListTop = 8;
constexpr int kListLines = 10;
constexpr int kListColumn = 9;
// Ten lines starting at row 8 cover rows 8 to 17. Sixty-three characters starting at column 9 end
// at column 71, just inside the frame at column 72, which is where the selection bar is checked.
constexpr int kListWidth = 63;

// Only spaces are dropped. An all-space row becomes "", so unused list rows compare equal to the
// empty strings that the tests get by resizing their expectations.
std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Each test fills `files`, calls Start(), then queues keys and checks on the console before
// RunToEnd(). A check passed to Then() runs when the script reaches it, so it sees the screen in
// the middle of the run.
class SearchTest : public ::testing::Test {
 protected:
  // Writes the files and makes the editor; keys are scripted on Keys() before Run().
  EditorHarness& Start() {
    // The files must be on disk before the harness exists. Loops that reset `files` and call
    // Start() again overwrite the same directory and replace the previous harness.
    files.WriteTo(dir);
    harness = std::make_unique<EditorHarness>(dir);
    return *harness;
  }
  // Keys() and S() go through `harness`, so they may only be called after Start().
  ScriptedConsole& Keys() { return harness->console; }
  Session& S() { return harness->session; }

  // F4, the field from the menu, the text and Enter.
  void Search(int field, const std::string& text) {
    Keys().Key(key::F4);
    for (int i = 1; i < field; ++i) Keys().Key(key::Down);
    // F4 opens the menu with the first item selected, and Enter picks the field. The text is typed
    // and Enter submits it. An empty text still ends with this Enter, for example when searching
    // all names.
    Keys().Key(key::Enter).Type(text).Key(key::Enter);
  }

  // Runs until the script is used up; the editor must still be running.
  void RunToEnd(const std::vector<std::string>& args = {}) {
    // Run() gives no value when the script runs out while the editor waits for a key. A value
    // means the editor ended by itself.
    auto outcome = harness->Run(args);
    // The message dereferences `outcome` only when the assertion fails, which is exactly when it
    // holds a value.
    ASSERT_FALSE(outcome.has_value()) << "the editor ended with exit code " << outcome->ExitCode;
  }

  // The record number in the title line.
  int ShownRecord() const { return std::stoi(harness->Text(11, 1, 5)); }

  // The visible lines of the hit list, trailing blanks removed.
  std::vector<std::string> ListLines() const {
    // Always returns exactly kListLines entries, empty rows included.
    std::vector<std::string> lines;
    for (int k = 0; k < kListLines; ++k) {
      lines.push_back(TrimRight(harness->Text(kListColumn, kListTop + k, kListWidth)));
    }
    return lines;
  }

  // The directory outlives repeated Start() calls within one test.
  TempDir dir;
  BbsFiles files;
  std::unique_ptr<EditorHarness> harness;
};

// "" when both screens are equal, else where they first differ.
std::string FirstDifference(const VideoMemory& a, const VideoMemory& b) {
  // Cells are compared with ==, row by row, and the first mismatch in reading order is reported.
  // Equal screens fall through to "".
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (a.At(column, row) == b.At(column, row)) continue;
      return "column " + std::to_string(column) + ", row " + std::to_string(row);
    }
  }
  return "";
}

// Builds the expected row: a space, then the key, padded with spaces to 37 characters so the city
// starts at offset 37. For " Abba Svensson" (14 characters), "Malmo" lands at column 9 + 37 = 46.
// A key longer than 36 characters would be cut by resize.
std::string ListLine(const std::string& key, const std::string& city) {
  std::string line = " " + key;
  line.resize(37, ' ');
  return TrimRight(line + city);
}

TEST_F(SearchTest, NamePartInAnyCaseListsMatchesSortedAndJumpsToTheChosenOne) {
  files.AddUser("Zed Zulu", true, "Oslo");
  files.AddUser("CRAB Cake", true, "Bergen");
  files.AddUser("Carl Neumann", true, "Kiel");
  files.AddUser("Abba Svensson", true, "Malmo");
  Start();

  // "aB" matches "CRAB Cake" and "Abba Svensson" in any case but neither of the other two names,
  // so the list holds two rows sorted by name.
  Search(kName, "aB");
  Keys().Then([&] {
    EXPECT_EQ(S().screen.HelpContext, 69);
    std::vector<std::string> expected = {ListLine("Abba Svensson", "Malmo"),
                                         ListLine("CRAB Cake", "Bergen")};
    expected.resize(kListLines);
    EXPECT_EQ(ListLines(), expected);
    // Keys from the second column, cities from the 38th.
    EXPECT_EQ(harness->Text(kListColumn + 1, kListTop, 4), "Abba");
    EXPECT_EQ(harness->Text(kListColumn + 37, kListTop, 5), "Malmo");
    EXPECT_EQ(harness->Text(34, 7, 13), " Select user ");
    // The instructions in the " Search User " popup behind the list.
    EXPECT_EQ(harness->Text(6, 4, 68),
              "Use <Up>, <Down>, <PgDn>, <PgUp>, <End>, <Home> Keys to Select User,");
    EXPECT_EQ(harness->Text(6, 5, 42), "<ENTER> Jump to selected user, <ESC> Abort");
  });
  // Down moves from Abba, record 3, to "CRAB Cake", so Enter jumps to record 1.
  Keys().Key(key::Down).Key(key::Enter);
  RunToEnd();

  EXPECT_EQ(S().browse.CurrentRecord, 1);
  EXPECT_EQ(ShownRecord(), 1);
  // After the jump the edit attribute and the hidden cursor must be back to browse settings, and
  // no sort work file may be left in the directory.
  EXPECT_EQ(S().input.EditAttr, 0x0E);
  EXPECT_EQ(S().screen.CursorShape, kHiddenCursor);
  EXPECT_FALSE(dir.Exists(kSortWorkFileName));
}

TEST_F(SearchTest, MenuAndEntryLookAsTheyShould) {
  files.AddUser("Anna");
  files.AddUser("Bert");
  Start();

  Keys().Key(key::F4);
  Keys().Then([&] {
    EXPECT_EQ(S().screen.HelpContext, 6);
    EXPECT_EQ(harness->Text(34, 5, 13), " Search user ");
    EXPECT_EQ(harness->Attr(34, 5), 0x71);
    EXPECT_EQ(harness->Attr(20, 5), 0x70);
    EXPECT_EQ(harness->Text(21, 7, 35), "     Choose a field to search by : ");
    EXPECT_EQ(harness->Attr(26, 7), 0x7E);
    const char* items[] = {"   Name search", "   City search", "   Alias search", "   Sec. search",
                           "   Exit"};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(TrimRight(harness->Text(30, 10 + i, 19)), items[i]);
      EXPECT_EQ(harness->Attr(30, 10 + i), i == 0 ? 0x0E : 0x70) << items[i];
    }
  });
  // Three Downs reach "Sec. search", whose entry asks for a level instead of a text.
  Keys().Key(key::Down).Key(key::Down).Key(key::Down).Key(key::Enter);
  Keys().Then([&] {
    EXPECT_EQ(S().screen.HelpContext, 6);
    EXPECT_EQ(harness->Text(34, 3, 13), " Search User ");
    EXPECT_EQ(harness->Attr(34, 3), 0x71);
    EXPECT_EQ(harness->Text(6, 4, 35), "Enter the sec. lvl. to search for: ");
    EXPECT_EQ(harness->Attr(40, 4), 0x70);  // the entry field
    EXPECT_EQ(harness->Attr(74, 4), 0x70);
    // The menu popup is gone.
    EXPECT_NE(harness->Text(21, 7, 35), "     Choose a field to search by : ");
  });
  Keys().Key(key::Esc);
  RunToEnd();
}

TEST_F(SearchTest, HitListColoursFollowTheScreen) {
  struct Case {
    bool mono;
    uint8_t title, frame, items, bar;
  };
  // One case per screen type, giving the expected title, frame, plain-row and selected-row
  // attributes.
  for (const Case& c : {Case{false, 0x0B, 0x09, 0x07, 0x1E}, Case{true, 0x0F, 0x0F, 0x07, 0x70}}) {
    SCOPED_TRACE(c.mono ? "monochrome" : "colour");
    files = BbsFiles{};
    files.AddUser("Anna");
    files.AddUser("Bert");
    Start();
    // The screen type is set after the harness exists but before Run(), so the editor starts in
    // that mode.
    Keys().SetMonochrome(c.mono);
    // An empty name matches both users, so a list opens with the first row selected.
    Search(kName, "");
    Keys().Then([&] {
      EXPECT_EQ(harness->Attr(34, 7), c.title);
      // The left frame column 8 is checked on the title row 7 and on row 12 in the middle of the
      // popup.
      EXPECT_EQ(harness->Attr(8, 7), c.frame);
      EXPECT_EQ(harness->Attr(8, 12), c.frame);
      // The bar must span the whole selected row, from column 9 to column 71. The second row shows
      // the plain item attribute.
      EXPECT_EQ(harness->Attr(kListColumn, kListTop), c.bar);
      EXPECT_EQ(harness->Attr(71, kListTop), c.bar);
      EXPECT_EQ(harness->Attr(kListColumn, kListTop + 1), c.items);
    });
    Keys().Key(key::Esc);
    RunToEnd();
  }
}

TEST_F(SearchTest, SingleHitJumpsStraightToTheUser) {
  struct Case {
    const char* what;
    int field;
    std::string text;
    int expected;
  };
  // Each case must leave exactly one hit, so no list opens and the editor jumps straight to the
  // expected record.
  const std::vector<Case> cases = {
      {"a-umlaut finds A-umlaut", kName, "\x84", 3},
      {"city in other case", kCity, "GOTHEN", 2},
      {"security level", kSecurity, "100", 4},
      {"not a number is level 0", kSecurity, "100x", 1},
      {"empty entry is level 0", kSecurity, "", 1},
      {"alias names the owner", kAlias, "HANDLE OF J", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files = BbsFiles{};
    files.AddUser("Anna Berg", true, "Oslo");
    files.AddUser("Bert Olsen", true, "Oslo");
    files.AddUser("Carl Dahl", true, "Gothenburg");
    // This user and record 4 have similar names, but record 4 has no extra record and therefore no
    // alias.
    files.AddUser("J\x8Ervinen Pekka", true, "Turku");
    files.AddUser("Jarvinen Olli", false, "Turku");
    // Every other user keeps MakeUser's level 10. Level 0 is then only Bert (record 1) and level
    // 100 only record 4, which is why "100x" and "" both land on record 1. The alias case matches
    // record 3 alone, because only users with an extra record get a "Handle of" alias.
    files.Users[1].SetSecurity(0);
    files.Users[4].SetSecurity(100);
    Start();
    Search(c.field, c.text);
    Keys().Then([&] {
      // No list: the browse loop waits with the user on screen.
      EXPECT_NE(harness->Text(34, 7, 13), " Select user ");
      EXPECT_EQ(ShownRecord(), c.expected);
    });
    RunToEnd();
    EXPECT_EQ(S().browse.CurrentRecord, c.expected);
  }
}

TEST_F(SearchTest, EmptyNameListsEveryUserWithAName) {
  files.AddUser("Carl");
  // Record 1 has an empty name and is not listed. Record 3 (Bert) is marked deleted and is still
  // listed, so three rows show.
  files.AddUser("", false);
  files.AddUser("Anna");
  files.AddUser("Bert");
  files.Users[3].SetAttrib(attrib::kDeleted);  // deleted users are found too
  Start();

  Search(kName, "");
  Keys().Then([&] {
    std::vector<std::string> expected = {ListLine("Anna", "Springfield"),
                                         ListLine("Bert", "Springfield"),
                                         ListLine("Carl", "Springfield")};
    expected.resize(kListLines);
    EXPECT_EQ(ListLines(), expected);
  });
  // End selects the last row, Carl, who is record 0.
  Keys().Key(key::End).Key(key::Enter);
  RunToEnd();
  EXPECT_EQ(S().browse.CurrentRecord, 0);
}

TEST_F(SearchTest, UpperCaseNameSortsBeforeLowerCase) {
  files.AddUser("smith");
  files.AddUser("Smithers");
  files.AddUser("Smith");
  Start();

  // The list sorts by byte value: "Smith" comes before "Smithers" as a shorter prefix, and both
  // come before "smith" because 'S' is below 's'. Enter takes the first row, "Smith", which is
  // record 2.
  Search(kName, "SMITH");
  Keys().Then([&] {
    std::vector<std::string> lines = ListLines();
    EXPECT_EQ(lines[0], ListLine("Smith", "Springfield"));
    EXPECT_EQ(lines[1], ListLine("Smithers", "Springfield"));
    EXPECT_EQ(lines[2], ListLine("smith", "Springfield"));
  });
  Keys().Key(key::Enter);
  RunToEnd();
  EXPECT_EQ(S().browse.CurrentRecord, 2);
}

// 300 users whose names sort in the reverse of their file order: record i is "User <999-i>".
void AddCountdownUsers(BbsFiles& files, int count) {
  // Record 0 is "User 999" and record 299 is "User 700". No extra records are made.
  for (int i = 0; i < count; ++i) files.AddUser("User " + std::to_string(999 - i), false);
}

TEST_F(SearchTest, OnlyTheFirst255HitsInFileOrderAreListed) {
  AddCountdownUsers(files, 300);
  Start();

  // All 300 names match "user", but only records 0 to 254 are taken. Sorted ascending they run
  // from "User 745" to "User 999".
  Search(kName, "user");
  Keys().Then([&] {
    // Record 254, the 255th hit, sorts first; record 255 (User 744) was not taken.
    EXPECT_EQ(ListLines()[0], ListLine("User 745", "Springfield"));
  });
  Keys().Key(key::End);
  Keys().Then([&] { EXPECT_EQ(ListLines()[kListLines - 1], ListLine("User 999", "Springfield")); });
  // End shows the last ten rows with "User 999" at the bottom. Up moves to "User 998", which is
  // record 1.
  Keys().Key(key::Up).Key(key::Enter);
  RunToEnd();
  EXPECT_EQ(S().browse.CurrentRecord, 1);  // User 998
}

TEST_F(SearchTest, TinyMemoryBudgetSortsThroughTheWorkFileAndRemovesIt) {
  constexpr size_t kBudget = 2600;
  const SortGeometry geometry = ComputeSortGeometry(kBudget, 66);
  ASSERT_EQ(geometry.Result, kSortOk);
  // With fewer in-memory places than the 255 hits, the sort has to spill to the work file.
  ASSERT_LT(geometry.SlotCount * geometry.ItemsPerPage, 255) << "the budget must not hold the hits";

  AddCountdownUsers(files, 300);
  Start();
  // The budget is set after Start() but before Run(), so the search runs under it.
  S().settings.SortMemoryBudget = kBudget;

  Search(kName, "user");
  Keys().Then([&] {
    // The work file must already be gone by the time the list shows.
    EXPECT_FALSE(dir.Exists(kSortWorkFileName));
    std::vector<std::string> lines = ListLines();
    for (int k = 0; k < kListLines; ++k) {
      EXPECT_EQ(lines[k], ListLine("User " + std::to_string(745 + k), "Springfield"));
    }
  });
  Keys().Key(key::End).Key(key::Enter);
  RunToEnd();
  // End selects "User 999", which is record 0.
  EXPECT_EQ(S().browse.CurrentRecord, 0);
  EXPECT_FALSE(dir.Exists(kSortWorkFileName));
}

// Users whose extra records lie in another order in WUSERS.BBS than the users in USERS.BBS.
void AddUsersWithShuffledExtras(BbsFiles& files) {
  const char* names[] = {"Anna", "Bert", "Carl"};
  for (const char* name : names) files.AddUser(name, false);
  struct Link {
    int user;
    const char* alias;
  };
  // Extras are stored as Bert (Zorro), Carl (Ace), Anna (Blade). Each user's extra index is the
  // position of its extra, so record order and extra order differ.
  const Link links[] = {{1, "Zorro"}, {2, "Ace"}, {0, "Blade"}};
  for (const Link& link : links) {
    ExtraUserRecord extra = MakeExtra(names[link.user], static_cast<int16_t>(link.user));
    extra.SetAlias(link.alias);
    files.Users[link.user].SetExtraIndex(static_cast<int16_t>(files.Extras.size()));
    files.Extras.push_back(extra);
  }
}

TEST_F(SearchTest, AliasSearchListsAliasesWithoutCityAndJumpsToTheOwner) {
  AddUsersWithShuffledExtras(files);
  Start();

  Search(kAlias, "");
  Keys().Then([&] {
    // Alias rows have no city, so each row is just a space and the alias.
    std::vector<std::string> expected = {" Ace", " Blade", " Zorro"};
    expected.resize(kListLines);
    EXPECT_EQ(ListLines(), expected);
  });
  // Two Downs move past "Ace" and "Blade" to "Zorro". It is stored at extra position 0, but its
  // owner field names user 1.
  Keys().Key(key::Down).Key(key::Down).Key(key::Enter);
  RunToEnd();
  EXPECT_EQ(S().browse.CurrentRecord, 1);  // Zorro is Bert's alias, kept in WUSERS.BBS record 0
  EXPECT_EQ(ShownRecord(), 1);
}

TEST_F(SearchTest, AliasHitOutsideTheUserFileLeavesTheCurrentUser) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<uint16_t> listKeys;  // empty: a single hit, no list
  };
  const std::vector<Case> cases = {
      {"owner past the end, chosen from the list", "gho", {key::Enter}},
      {"negative owner, chosen from the list", "gho", {key::Down, key::Enter}},
      {"single hit past the end", "ghost", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files = BbsFiles{};
    AddUsersWithShuffledExtras(files);
    // These two extras point at owners 7 and -1, neither a record in the three-user file, and no
    // user's extra index points at them.
    ExtraUserRecord ghost = MakeExtra("Nobody", 7);
    ghost.SetAlias("Ghost");
    ExtraUserRecord ghoul = MakeExtra("Noone", -1);
    ghoul.SetAlias("Ghoul");
    files.Extras.push_back(ghost);
    files.Extras.push_back(ghoul);
    // The files are written once here to capture USERS.BBS. Start() writes the same bytes again.
    const std::vector<uint8_t> usersBefore = [&] {
      files.WriteTo(dir);
      return dir.Read("USERS.BBS");
    }();
    Start();
    // "gho" matches Ghost and Ghoul, listed in that order. "ghost" matches Ghost alone.
    Search(kAlias, c.text);
    for (uint16_t code : c.listKeys) Keys().Key(code);
    // The argument "2" starts the editor on record 2. A hit whose owner is not a valid record must
    // leave it there and write nothing to USERS.BBS.
    RunToEnd({"2"});
    EXPECT_EQ(S().browse.CurrentRecord, 2);
    EXPECT_EQ(ShownRecord(), 2);
    EXPECT_EQ(dir.Read("USERS.BBS"), usersBefore);
  }
}

TEST_F(SearchTest, LeavingWithoutSearchingOrChoosingChangesNothing) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
  };
  const std::vector<Case> cases = {
      {"Esc in the menu", {key::F4, key::Esc}},
      {"Exit in the menu", {key::F4, key::End, key::Enter}},
      {"Esc in the entry", {key::F4, key::Enter, 'a', key::Esc}},
      {"Esc in the hit list", {key::F4, key::Enter, 'a', key::Enter, key::Down, key::Esc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files = BbsFiles{};
    files.AddUser("Anna");
    files.AddUser("Bert");
    files.AddUser("Carl");
    Start();
    VideoMemory before;
    // This check runs before the first scripted key, so `before` is the screen as it was before
    // F4.
    Keys().Then([&] { before = S().screen.Video; });
    // In the last case 'a' matches Anna and Carl, so the list opens before Esc.
    for (uint16_t code : c.keys) Keys().Key(code);
    // The files are read after Start() has written them and before the run.
    const std::vector<uint8_t> usersBefore = dir.Read("USERS.BBS");
    const std::vector<uint8_t> extrasBefore = dir.Read("WUSERS.BBS");
    RunToEnd({"1"});
    EXPECT_EQ(S().browse.CurrentRecord, 1);
    // The whole screen must be restored cell by cell, not only the record number.
    EXPECT_EQ(FirstDifference(before, S().screen.Video), "");
    EXPECT_EQ(dir.Read("USERS.BBS"), usersBefore);
    EXPECT_EQ(dir.Read("WUSERS.BBS"), extrasBefore);
    EXPECT_FALSE(dir.Exists(kSortWorkFileName));
  }
}

TEST_F(SearchTest, NoHitShowsTheMessageAndKeepsTheUser) {
  files.AddUser("Anna");
  files.AddUser("Bert");
  Start();

  // No name contains "zzz", so the message popup appears instead of a list.
  Search(kName, "zzz");
  Keys().Then([&] {
    EXPECT_EQ(harness->Text(6, 4, 34), "Search string not found not found.");
    EXPECT_EQ(harness->Text(6, 5, 26), " Press Any Key to Continue");
    EXPECT_EQ(harness->Attr(6, 5), 0x70);
  });
  // Any key dismisses the message and also closes the " Search User " popup.
  Keys().Key('x');
  Keys().Then([&] { EXPECT_NE(harness->Text(34, 3, 13), " Search User "); });
  RunToEnd({"1"});
  EXPECT_EQ(S().browse.CurrentRecord, 1);
  EXPECT_EQ(ShownRecord(), 1);
}

TEST_F(SearchTest, SortFailureShowsTheErrorAndKeepsTheUser) {
  files.AddUser("Anna");
  files.AddUser("Bert");
  Start();
  S().settings.SortMemoryBudget = 100;  // not even one item per page

  Search(kName, "");
  Keys().Then([&] {
    // Error popup text as shown on screen.
    EXPECT_EQ(harness->Text(36, 7, 8), " Error! ");
    EXPECT_EQ(harness->Text(19, 8, 34), " Error occured while sorting data ");
    EXPECT_EQ(harness->Text(19, 9, 26), " Press Any Key to Continue");
    // The " Search User " popup was closed before.
    EXPECT_NE(harness->Text(34, 3, 13), " Search User ");
  });
  // Enter dismisses the error, and the current record stays 1.
  Keys().Key(key::Enter);
  RunToEnd({"1"});
  EXPECT_EQ(S().browse.CurrentRecord, 1);
}

}  // namespace
}  // namespace vuvi::test
