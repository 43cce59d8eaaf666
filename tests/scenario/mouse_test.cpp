// The mouse on every screen: each click or wheel turn leaves the same screen and the same file
// bytes as the keys it stands for, and a click on no place does nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "editor/record_fields.h"
#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// What a run leaves: the screens where the script took them, and the user files at the end.
struct Result {
  // One copy of the whole video cell array for each takeScreen call, in script order. ExpectSame
  // compares the two vectors element by element, so a keys script and its mouse script must take
  // the same number of screens at matching moments.
  std::vector<std::vector<Cell>> Screens;
  // Raw bytes of USERS.BBS and WUSERS.BBS, read only after the editor run has returned, so they
  // hold every write the run made.
  std::vector<uint8_t> Users, Extras;
  // Stays empty when the harness gives no outcome. Two runs that both give none therefore compare
  // equal.
  std::optional<int> ExitCode;
};

// A script: the console to fill and the check that takes the screen.
using Script = std::function<void(ScriptedConsole&, const std::function<void()>& takeScreen)>;

// Reads the whole help file at VUVI_HELP_FILE as raw bytes. Binary mode means no line-end
// translation happens, so the copy in each TempDir is byte for byte the built file.
std::vector<uint8_t> BuiltHelpFile() {
  std::ifstream in(VUVI_HELP_FILE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SetUp puts the users in `files` once. Run writes them into a fresh TempDir on each call, so the
// keys run and the mouse run both start from identical files and never see each other's writes.
class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second argument is true for Alpha and Charlie and false for Bravo; the help test relies
    // on Bravo, record "1", having no extra record. Alpha's city is lower case, so the Shift-F2
    // capitalising case at record "0" has something to change.
    files.AddUser("Alpha", true, "oulu");
    files.AddUser("Bravo", false, "Tampere");
    files.AddUser("Charlie", true, "Turku");
  }

  // Runs the editor on a fresh copy of the files (with the help file) from record start.
  Result Run(const Script& script, const std::string& start = "0") const {
    // The directory lives only for this call; every run gets its own copy of the user files plus
    // the help file.
    TempDir dir;
    files.WriteTo(dir);
    dir.Write("VUVIVUDA.HLP", BuiltHelpFile());
    // The harness reads from dir. The help file is written first, so the F1 paths find it when the
    // editor starts.
    EditorHarness h(dir);
    Result result;
    // The script only queues steps on the console here. The takeScreen lambda runs later, inside
    // h.Run, when its Then step is reached; it captures h and result by reference, which is why it
    // must not outlive this call.
    script(h.console, [&] {
      const auto& cells = h.session.screen.Video.Cells;
      result.Screens.emplace_back(cells.begin(), cells.end());
    });
    // `start` is passed as the only argument and picks the record the editor opens on. ExitCode is
    // set only when the harness reports an outcome.
    if (std::optional<RunOutcome> outcome = h.Run({start})) result.ExitCode = outcome->ExitCode;
    // The files are read after Run returns, so both saved and unsaved edits are reflected here.
    result.Users = dir.Read("USERS.BBS");
    result.Extras = dir.Read("WUSERS.BBS");
    return result;
  }

  // The two paths end alike: same screen where taken, same files, same exit.
  void ExpectSame(const char* what, const Script& byKeys, const Script& byMouse,
                  const std::string& start = "0") const {
    // Both scripts start from the same record and from identical fresh files, so any difference
    // comes from the input path alone.
    const Result keys = Run(byKeys, start), mouse = Run(byMouse, start);
    // This guards against a keys script that never takes a screen; without it, two empty Screens
    // vectors would compare equal and the case would pass trivially.
    ASSERT_FALSE(keys.Screens.empty()) << what;
    EXPECT_EQ(mouse.Screens, keys.Screens) << what;
    EXPECT_EQ(mouse.Users, keys.Users) << what;
    EXPECT_EQ(mouse.Extras, keys.Extras) << what;
    EXPECT_EQ(mouse.ExitCode, keys.ExitCode) << what;
  }

  // The user set shared by every Run of a test. SetUp fills it, and Run only reads it.
  BbsFiles files;
};

// The cell of an edit field's first character.
std::pair<int, int> FieldCell(int number) {
  // Returns the pair (Column + 1, Row) in the order Click takes it. The bracket case clicks Column
  // - 1 on the same row, which is two cells to the left of this one.
  const RecordField& field = EditField(number);
  return {field.Column + 1, field.Row};
}

// A description plus two scripts that must leave the same screens, files and exit code.
struct PathCase {
  const char* what;
  Script keys;
  Script mouse;
};

TEST_F(MouseTest, KeyBarWheelAndButtonsActAsTheirKeys) {
  // Each case ends with F10 so that both runs stop in the same way and their exit codes can be
  // compared. The "10 Exit" case is the only one that does not call this: its mouse path clicks
  // column 80, row 25, and must end exactly as F10 does.
  const auto leave = [](ScriptedConsole& c) { c.Key(key::F10); };
  const PathCase cases[] = {
      {"wheel browses one user a notch",
       [&](ScriptedConsole& c, auto take) {
         // Down, Down, Up moves one user forward in net.
         c.Key(key::Down).Key(key::Down).Key(key::Up).Then(take);
         leave(c);
       },
       [&](ScriptedConsole& c, auto take) {
         // Wheel(false) stands for Down and Wheel(true) for Up. The second turn is given at column
         // 5, row 24, and must still count as exactly one step.
         c.Wheel(false).Wheel(false, 5, 24).Wheel(true).Then(take);
         leave(c);
       }},
      {"4 Find opens the search",
       [&](ScriptedConsole& c, auto take) {
         c.Key(key::F4).Then(take).Key(key::Esc);
         leave(c);
       },
       [&](ScriptedConsole& c, auto take) {
         // Row 25 is the key bar. Column 27 must act as F4, and Esc closes the search in both
         // runs, so the screen is compared while the search is open.
         c.Click(27, 25).Then(take).Key(key::Esc);
         leave(c);
       }},
      {"10 Exit leaves", [&](ScriptedConsole& c, auto take) { c.Then(take).Key(key::F10); },
       [&](ScriptedConsole& c, auto take) { c.Then(take).Click(80, 25); }},
      {"2 City on the Shift bar capitalises the city",
       [&](ScriptedConsole& c, auto take) {
         // The Shift bar is shown while kShiftLeft is held, and Shift(0) releases it. The mouse
         // path clicks column 10 of that bar instead of pressing Shift-F2.
         c.Shift(kShiftLeft).Key(key::ShiftF2).Shift(0).Then(take);
         leave(c);
       },
       [&](ScriptedConsole& c, auto take) {
         c.Shift(kShiftLeft).Click(10, 25).Shift(0).Then(take);
         leave(c);
       }},
      {"ESC Exit of the edit bar and YES of the question save",
       [&](ScriptedConsole& c, auto take) {
         // Edit mode with an "x" typed, then Esc and Enter. Because the user file bytes are
         // compared, the save made by clicking ESC Exit at (75,25) and YES at (33,13) must write
         // the same record.
         c.Key(key::F2).Type("x").Key(key::Esc).Key(key::Enter).Then(take);
         leave(c);
       },
       [&](ScriptedConsole& c, auto take) {
         c.Key(key::F2).Type("x").Click(75, 25).Click(33, 13).Then(take);
         leave(c);
       }},
      {"NO of the save question drops the change",
       [&](ScriptedConsole& c, auto take) {
         // Here only the answer to the question differs: 'n' in one run, a click at (41,13) in the
         // other. The file bytes must match the unchanged original in both.
         c.Key(key::F2).Type("x").Key(key::Esc).Key('n').Then(take);
         leave(c);
       },
       [&](ScriptedConsole& c, auto take) {
         c.Key(key::F2).Type("x").Key(key::Esc).Click(41, 13).Then(take);
         leave(c);
       }},
  };
  // Each case runs twice from record "0", once by keys and once by mouse.
  for (const PathCase& c : cases) ExpectSame(c.what, c.keys, c.mouse);
}

TEST_F(MouseTest, ClicksOnFieldsEditThereAsTheWalkingKeysDo) {
  // Coordinates come from the field table rather than being fixed numbers, so these cases follow
  // any change in the record layout.
  const int cityColumn = FieldCell(3).first, cityRow = FieldCell(3).second;
  const int nameColumn = FieldCell(1).first, nameRow = FieldCell(1).second;
  const PathCase cases[] = {
      {"a click on City opens edit mode there",
       [&](ScriptedConsole& c, auto take) {
         // In edit mode, two Downs walk from field 1, Name, to field 3, City. A single click on
         // City's first cell must land in the same place.
         c.Key(key::F2).Key(key::Down).Key(key::Down).Then(take);
         // The typed city is saved with 'y', so the file comparison proves that the text went into
         // the City field in both runs.
         c.Type("Oslo").Key(key::Esc).Key('y').Key(key::F10);
       },
       [&](ScriptedConsole& c, auto take) {
         c.Click(cityColumn, cityRow).Then(take);
         c.Type("Oslo").Key(key::Esc).Key('y').Key(key::F10);
       }},
      {"a click on City's opening bracket does the same",
       [&](ScriptedConsole& c, auto take) {
         c.Key(key::F2).Key(key::Down).Key(key::Down).Then(take).Key(key::Esc).Key(key::F10);
       },
       [&](ScriptedConsole& c, auto take) {
         // A click on the cell just before the field, its opening bracket, must count as a click
         // on the field.
         c.Click(EditField(3).Column - 1, cityRow).Then(take).Key(key::Esc).Key(key::F10);
       }},
      {"a click on City in edit mode leaves Name as Tab does",
       [&](ScriptedConsole& c, auto take) {
         // When editing has already started in Name, two Tabs reach City, which is what one click
         // on City must do.
         c.Key(key::F2).Type("z").Key(key::Tab).Key(key::Tab).Then(take);
         c.Type("Oslo").Key(key::Esc).Key('y').Key(key::F10);
       },
       [&](ScriptedConsole& c, auto take) {
         c.Key(key::F2).Type("z").Click(cityColumn, cityRow).Then(take);
         c.Type("Oslo").Key(key::Esc).Key('y').Key(key::F10);
       }},
      {"a click on the field being edited or on no field does nothing",
       [&](ScriptedConsole& c, auto take) {
         // The keys path only types "z". The mouse path adds three clicks (Name, which is being
         // edited, plus (2,24) and (40,1)), and all three must leave the screen as it was.
         c.Key(key::F2).Type("z").Then(take);
         c.Key(key::Esc).Key('y').Key(key::F10);
       },
       [&](ScriptedConsole& c, auto take) {
         c.Key(key::F2).Type("z").Click(nameColumn, nameRow).Click(2, 24).Click(40, 1);
         c.Then(take).Key(key::Esc).Key('y').Key(key::F10);
       }},
      {"a click on no field of the browse screen does nothing",
       [&](ScriptedConsole& c, auto take) { c.Then(take).Key(key::Down).Key(key::F10); },
       [&](ScriptedConsole& c, auto take) {
         // Three plain clicks off any field or label on the browse screen, then a Mouse event with
         // Button 2 on City's own cell, which must also be ignored even though a plain click there
         // opens edit mode.
         c.Click(1, 1).Click(40, 24).Click(32, 25).Mouse(
             {.Button = 2, .Column = cityColumn, .Row = cityRow});
         // The Down after the screen is taken shows that the editor still obeys keys after the
         // ignored clicks.
         c.Then(take).Key(key::Down).Key(key::F10);
       }},
  };
  for (const PathCase& c : cases) ExpectSame(c.what, c.keys, c.mouse);
}

TEST_F(MouseTest, ClicksOnMarksToggleThemAsTheKeysDo) {
  const PathCase cases[] = {
      {"flag 3 of set B",
       [](ScriptedConsole& c, auto take) {
         // On the F8 screen, Down and two Rights reach flag 3 of set B, and Space toggles it. A
         // single click at (70,19) must toggle the same flag. Esc and 'y' then save, so the file
         // bytes show the change.
         c.Key(key::F8).Key(key::Down).Key(key::Right).Key(key::Right).Key(' ').Key(key::Esc);
         c.Key('y').Then(take).Key(key::F10);
       },
       [](ScriptedConsole& c, auto take) {
         c.Key(key::F8).Click(70, 19).Key(key::Esc).Key('y').Then(take).Key(key::F10);
       }},
      {"the third attribute and an extra record's one",
       [](ScriptedConsole& c, auto take) {
         // Two Downs reach the third attribute and Space toggles it. Eight more Downs reach the
         // extra record's item. The mouse clicks rows 4 and 12, which are 8 rows apart, matching
         // those eight Downs.
         c.Key(key::F9).Key(key::Down).Key(key::Down).Key(' ');
         for (int i = 0; i < 8; ++i) c.Key(key::Down);
         c.Key(' ').Key(key::Esc).Key('y').Then(take).Key(key::F10);
       },
       [](ScriptedConsole& c, auto take) {
         c.Key(key::F9).Click(78, 4).Click(78, 12).Key(key::Esc).Key('y').Then(take);
         c.Key(key::F10);
       }},
      {"a colour item",
       [](ScriptedConsole& c, auto take) {
         // The '5' key and a click at (20,12) must select the same colour item. Right then changes
         // it, so the screen shows which item was selected.
         c.Key(key::F7).Key('5').Key(key::Right).Then(take).Key('Q').Key(key::F10);
       },
       [](ScriptedConsole& c, auto take) {
         c.Key(key::F7).Click(20, 12).Key(key::Right).Then(take).Key('Q').Key(key::F10);
       }},
      {"the file line's third colour",
       [](ScriptedConsole& c, auto take) {
         // The same check for the file line's third colour: '9' against a click at (30,17), then
         // Left.
         c.Key(key::F7).Key('9').Key(key::Left).Then(take).Key('Q').Key(key::F10);
       },
       [](ScriptedConsole& c, auto take) {
         c.Key(key::F7).Click(30, 17).Key(key::Left).Then(take).Key('Q').Key(key::F10);
       }},
  };
  for (const PathCase& c : cases) ExpectSame(c.what, c.keys, c.mouse);
}

TEST_F(MouseTest, ListsSelectOnAClickAndChooseOnTheSecond) {
  const PathCase cases[] = {
      {"the search's field menu",
       [](ScriptedConsole& c, auto take) {
         // Down then Enter picks the second entry. The mouse clicks (35,11) twice: the first click
         // must only select, and the second must choose.
         c.Key(key::F4).Key(key::Down).Key(key::Enter).Then(take).Key(key::Esc).Key(key::F10);
       },
       [](ScriptedConsole& c, auto take) {
         c.Key(key::F4).Click(35, 11).Click(35, 11).Then(take).Key(key::Esc).Key(key::F10);
       }},
      {"the hit list: a click selects without choosing",
       [](ScriptedConsole& c, auto take) {
         // Searching for "a" gives the hit list. Two Downs are matched by one click on row 10. The
         // later click at (20,30) is off that entry and must neither choose nor move the
         // selection.
         c.Key(key::F4).Key(key::Enter).Type("a").Key(key::Enter).Key(key::Down).Key(key::Down);
         c.Then(take).Key(key::Esc).Key(key::F10);
       },
       [](ScriptedConsole& c, auto take) {
         c.Key(key::F4).Key(key::Enter).Type("a").Key(key::Enter).Click(20, 10).Click(20, 30);
         c.Then(take).Key(key::Esc).Key(key::F10);
       }},
      {"the hit list: the second click jumps to the user",
       [](ScriptedConsole& c, auto take) {
         // A click on row 9 matches one Down, and a second click on the same row matches Enter,
         // jumping to that user.
         c.Key(key::F4).Key(key::Enter).Type("a").Key(key::Enter).Key(key::Down).Key(key::Enter);
         c.Then(take).Key(key::F10);
       },
       [](ScriptedConsole& c, auto take) {
         c.Key(key::F4).Key(key::Enter).Type("a").Key(key::Enter).Click(20, 9).Click(20, 9);
         c.Then(take).Key(key::F10);
       }},
      {"the wheel in the hit list",
       [](ScriptedConsole& c, auto take) {
         // Down, Down, Up leaves the selection one step down, and the wheel must do the same
         // before Enter chooses.
         c.Key(key::F4).Key(key::Enter).Type("a").Key(key::Enter).Key(key::Down).Key(key::Down);
         c.Key(key::Up).Key(key::Enter).Then(take).Key(key::F10);
       },
       [](ScriptedConsole& c, auto take) {
         c.Key(key::F4).Key(key::Enter).Type("a").Key(key::Enter).Wheel(false).Wheel(false);
         c.Wheel(true).Key(key::Enter).Then(take).Key(key::F10);
       }},
  };
  for (const PathCase& c : cases) ExpectSame(c.what, c.keys, c.mouse);
}

TEST_F(MouseTest, HelpFollowsAClickedCrossReferenceAndPopupsWaitForAClickOnThem) {
  // The browse topic's second cross-reference, "Search", on row 18.
  int searchColumn = 0;
  {
    // A separate run finds where the word "Search" stands on row 18 of the first help screen, so
    // the click below follows the help file's layout.
    TempDir dir;
    files.WriteTo(dir);
    dir.Write("VUVIVUDA.HLP", BuiltHelpFile());
    EditorHarness h(dir);
    // find gives a zero-based index; the +1 gives the column Click uses.
    h.console.Key(key::F1).Then(
        [&] { searchColumn = static_cast<int>(h.Row(18).find("Search")) + 1; });
    h.Run();
  }
  // This fails when the word was not found: an npos from find turns into 0 after the +1, and if
  // the Then never ran the column stays 0.
  ASSERT_GT(searchColumn, 0);
  ExpectSame(
      "cross-reference",
      [](ScriptedConsole& c, auto take) {
        // Two screens are taken: one after following the reference, and one after Backspace
        // returns from it.
        c.Key(key::F1).Key(key::Tab).Key(key::Enter).Then(take).Key(key::Backspace);
        c.Then(take).Key(key::Esc).Key(key::F10);
      },
      [&](ScriptedConsole& c, auto take) {
        // The click lands two columns inside the word, not on its first letter.
        c.Key(key::F1).Click(searchColumn + 2, 18).Then(take).Key(key::Backspace);
        c.Then(take).Key(key::Esc).Key(key::F10);
      });
  // Bravo has no extra record: F7 says so until a key or a click on the notice.
  ExpectSame(
      "press any key",
      [](ScriptedConsole& c, auto take) { c.Key(key::F7).Key('x').Then(take).Key(key::F10); },
      [](ScriptedConsole& c, auto take) {
        // The run starts at record "1", Bravo. The keys path ends the notice with one key; the
        // mouse path clicks three places, and the screen taken afterwards must match, so only a
        // click on the notice may close it.
        c.Key(key::F7).Click(1, 1).Click(40, 20).Click(40, 5).Then(take).Key(key::F10);
      },
      "1");
}

}  // namespace
}  // namespace vuvi::test
