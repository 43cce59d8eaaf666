/*
 * Tests how InNameList matches a caller's name against a name list found in the session's work
 * directory, and how AddUserToVipList creates a missing VIP.CTL. The fixture writes each list as
 * TRASHCAN.CTL right before the lookup, so every case reads a fresh file. PauseWatcher reads the
 * popup row at each pause, so its screen pointer must be set to the session's screen before the
 * command runs.
 */
#include "commands/name_lists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/scripted_console.h"
#include "screen/keys.h"
#include "support/temp_dir.h"

namespace vuvi {
namespace {

using test::TempDir;

// Builds the byte vector that TempDir::Write takes. Characters above 127 convert to their unsigned
// byte values.
std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

class InNameListTest : public ::testing::Test {
 protected:
  InNameListTest() { session.bbs.WorkDir = dir.Path(); }

  // Overwrites TRASHCAN.CTL on each call, so one fixture serves all the cases in turn.
  bool Holds(const std::string& list, const std::string& name) {
    dir.Write("TRASHCAN.CTL", Bytes(list));
    return InNameList(session, name, "TRASHCAN.CTL");
  }

  TempDir dir;
  ScriptedConsole console;
  FixedClock clock;
  Session session{console, clock};
};

TEST_F(InNameListTest, WholeNameOrOneOfItsFirstFiveWordsAfterUpperCase) {
  const std::string seven = "Ann Bea Cid Dag Eve Fay Gus";
  struct Case {
    std::string list;
    std::string name;
    bool found;
  } cases[] = {
      {"SYSOP\r\n", "Sysop Jones", true},
      {"SYSOP\r\n", "sysop jones", true},
      {"sysop jones\r\n", "SYSOP JONES", true},
      {"JONES\r\n", "Sysop Jones", true},
      {"SYS\r\n", "Sysop Jones", false},  // words are compared whole
      {"SYSOP JON\r\n", "Sysop Jones", false},
      {"GUEST\r\nHACKER\r\n", "Sysop Jones", false},
      {"EVE\r\n", seven, true},   // the fifth word
      {"FAY\r\n", seven, false},  // the sixth word is not compared
      {"ANN BEA CID DAG EVE FAY GUS\r\n", seven, true},
      {"\r\n", "Sysop Jones", false},  // an empty line matches no word
      {"\r\n", "", true},              // but the empty name
      {"", "", true},                  // an empty list reads as one empty line
      {"SYSOP\r\n", "", false},
      {"\r\n", "Sysop  Jones", false},  // two blanks make an empty word, which matches nothing
      {"JONES\r\n", "Sysop  Jones", true},
      {"SYSOP\r\n", " Sysop", true},
      {"J\x99RGEN\r\n", "J\x94rgen Smith", true},  // o-umlaut folds to O-umlaut
      {"GUEST\r\nSYSOP", "Sysop Jones", true},     // the last line without its end
      {"GUEST\nSYSOP\n", "Sysop Jones", true},
      {std::string(300, 'X') + "\r\n", std::string(35, 'X'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Holds(c.list, c.name), c.found)
        << "list \"" << c.list << "\", name \"" << c.name << "\"";
  }
}

// Here the line's first 255 characters equal the name, so the tail after them is ignored. A line
// one Y short does not match.
TEST_F(InNameListTest, ALineIsComparedByItsFirst255Characters) {
  const std::string name(255, 'Y');
  EXPECT_TRUE(Holds(name + "tail\r\n", name));
  EXPECT_FALSE(Holds(name.substr(1) + "\r\n", name));
}

// A missing file and a directory under the list's name both count as not found, even for the empty
// name, which an empty list would match.
TEST_F(InNameListTest, AListThatCannotBeOpenedHoldsNothing) {
  EXPECT_FALSE(InNameList(session, "", "VIP.CTL")) << "no file";
  std::filesystem::create_directory(dir.File("VIP.CTL"));
  EXPECT_FALSE(InNameList(session, "", "VIP.CTL")) << "a directory";
}

// The lowercase file on disk is found under the uppercase name asked for.
TEST_F(InNameListTest, TheListIsFoundInAnyLetterCase) {
  dir.Write("trashcan.ctl", Bytes("SYSOP\r\n"));
  EXPECT_TRUE(InNameList(session, "Sysop Jones", "TRASHCAN.CTL"));
}

// A clock that notes the result popup's first line whenever the program pauses.
class PauseWatcher : public FixedClock {
 public:
  // At each pause, reads columns 11 to 69 of row 12 and trims the trailing blanks. It records the
  // result as "milliseconds:text", so the test sees both what was shown and for how long.
  void Pause(int ms) override {
    FixedClock::Pause(ms);
    std::string line;
    for (int column = 11; column <= 69; ++column)
      line += static_cast<char>(screen->Video.At(column, 12).Char);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    seen.push_back(std::to_string(ms) + ":" + line);
  }
  // Pause dereferences this pointer, so it must be set before any pause.
  const Screen* screen = nullptr;
  std::vector<std::string> seen;
};

TEST(AddToNameListTest, AMissingListIsCreatedAfterItsMessageAndAPause) {
  TempDir dir;
  ScriptedConsole console;
  PauseWatcher clock;
  Session session{console, clock};
  clock.screen = &session.screen;
  session.bbs.WorkDir = dir.Path();
  session.store.User.SetName("Ann Lee");
  // The command reads these scripted keys: 'y', then Enter.
  console.Key('y').Key(key::Enter);
  AddUserToVipList(session);

  EXPECT_EQ(clock.seen,
            (std::vector<std::string>{"500: Can't append to VIP.CTL, making new one."}));
  EXPECT_EQ(dir.Read("VIP.CTL"), Bytes("Ann Lee\r\n"));
  EXPECT_TRUE(session.screen.Popups.empty());
}

}  // namespace
}  // namespace vuvi
