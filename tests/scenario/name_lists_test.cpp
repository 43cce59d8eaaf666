// F5 and Shift-F1: the current user's name onto TRASHCAN.CTL or VIP.CTL, driven through the
// whole editor with scripted keys.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// The result popup (10,11)-(70,14): title on row 11, two interior rows from column 11.
constexpr int kPopupTitleRow = 11;
// The popup spans columns 10 to 70, so the interior runs from column 11 to column 69: 70 - 10 - 1
// = 59 cells per row, over rows 12 and 13.
constexpr int kPopupFirstRow = 12;
constexpr int kPopupColumn = 11;
constexpr int kPopupWidth = 59;

// Only trailing spaces are stripped. Leading spaces stay, which is why the expected lines begin
// with a space.
std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Copies the bytes unchanged into a string, so CR LF line ends stay visible in comparisons.
std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// What the result popup showed while it waited for its key.
struct PopupSeen {
  std::string Title;
  std::vector<std::string> Lines;
};

// Start must be called before Keys, Add or PausedMs, because harness is null until then. List
// files may be written into dir after Start, since the editor does not read them until RunToEnd.
class NameListTest : public ::testing::Test {
 protected:
  // The user is added before WriteTo, so each fixture test has exactly this one user.
  EditorHarness& Start(const std::string& userName) {
    files.AddUser(userName);
    files.WriteTo(dir);
    harness = std::make_unique<EditorHarness>(dir);
    // Pauses are counted from the browse screen on: start-up has its own (the help notice).
    harness->console.Then([this] { startPause = harness->clock.TotalPausedMs(); });
    return *harness;
  }

  // Milliseconds paused since the browse screen came up.
  int64_t PausedMs() const { return harness->clock.TotalPausedMs() - startPause; }
  // Steps queued here run only when RunToEnd starts the editor.
  ScriptedConsole& Keys() { return harness->console; }

  // The command key, YES, and a key for the result popup.
  PopupSeen Add(uint16_t command) {
    // The command key, then 'y' for the confirmation box.
    Keys().Key(command);
    return Answer('y');
  }

  // The answer to the confirmation box and a key for the result popup; runs the editor.
  PopupSeen Answer(uint16_t answer) {
    PopupSeen seen;
    // Order matters: the popup is read while it waits, and only then does Enter dismiss it. `seen`
    // is captured by reference, which holds because RunToEnd runs before this function returns.
    Keys().Key(answer).Then([this, &seen] { seen = ReadPopup(); }).Key(key::Enter);
    RunToEnd();
    return seen;
  }

  PopupSeen ReadPopup() const {
    PopupSeen seen;
    // The title row is the frame line itself, so the title is compared against FramedTitle, fill
    // characters included.
    seen.Title = TrimRight(harness->Text(kPopupColumn, kPopupTitleRow, kPopupWidth));
    for (int row = kPopupFirstRow; row < kPopupFirstRow + 2; ++row)
      seen.Lines.push_back(TrimRight(harness->Text(kPopupColumn, row, kPopupWidth)));
    return seen;
  }

  void RunToEnd() {
    // These scripts end without F10. An outcome would mean the editor ended by itself, so the test
    // fails with the exit code it gave.
    auto outcome = harness->Run();
    ASSERT_FALSE(outcome.has_value()) << "the editor ended with exit code " << outcome->ExitCode;
  }

  TempDir dir;
  BbsFiles files;
  std::unique_ptr<EditorHarness> harness;
  // The paused total at the first script step. PausedMs subtracts it.
  int64_t startPause = 0;
};

// The title as it stands in the frame: centred in the top line of double lines.
std::string FramedTitle(const std::string& title) {
  // Worked example: " Add to TRASHCAN.CTL " has 21 characters. width is 61 and left is (61 - 21) /
  // 2 = 20, so 19 fill bytes come before the title and 61 - 20 - 21 - 1 = 19 after it, for 59
  // cells in total. Reading starts one column past the corner, hence left - 1.
  const int width = kPopupWidth + 2;
  const int left = (width - static_cast<int>(title.size())) / 2;
  return std::string(static_cast<size_t>(left - 1), '\xCD') + title +
         std::string(static_cast<size_t>(width - left - static_cast<int>(title.size()) - 1),
                     '\xCD');
}

TEST_F(NameListTest, TheListEdgeCases) {
  // A seven-word name, used both as a name and as a whole list line.
  const std::string seven = "Ann Bea Cid Dag Eve Fay Gus";
  struct Case {
    std::string list;
    std::string name;
    bool added;
  } cases[] = {
      {"GUEST\r\nSYSOP\r\n", "Sysop Jones", false},
      {"GUEST\r\nSYSOP JONES\r\n", "sysop jones", false},
      {"FAY\r\n", seven, true},  // the sixth word is not compared
      {seven + "\r\n", seven, false},
      {"GUEST\r\n\r\n", "", false},  // the empty line holds the empty name
      {"GUEST\r\n\r\n", "Ann Lee", true},
      {"JOHN SMITH\r\n", "John", true},  // whole lines only, no substrings
  };
  // Each case gets its own directory, user file, list file and harness, so no case sees another's
  // append.
  for (const Case& c : cases) {
    SCOPED_TRACE("list \"" + c.list + "\", name \"" + c.name + "\"");
    TempDir caseDir;
    BbsFiles users;
    users.AddUser(c.name);
    users.WriteTo(caseDir);
    caseDir.Write("TRASHCAN.CTL", Bytes(c.list));
    EditorHarness h(caseDir);
    std::vector<std::string> shown;
    // After F5 and 'y', both interior rows are read while the popup waits. Enter then closes it,
    // and the script ends without F10.
    h.console.Key(key::F5).Key('y').Then([&] {
      shown = {TrimRight(h.Text(kPopupColumn, 12, kPopupWidth)),
               TrimRight(h.Text(kPopupColumn, 13, kPopupWidth))};
    });
    h.console.Key(key::Enter);
    ASSERT_FALSE(h.Run().has_value());

    if (c.added) {
      // An added name goes after the old bytes followed by CR LF. Every other case must leave the
      // list byte for byte as written.
      EXPECT_EQ(Text(caseDir.Read("TRASHCAN.CTL")), c.list + c.name + "\r\n");
      EXPECT_EQ(shown, (std::vector<std::string>{" User \"" + c.name + "\" added to TRASHCAN.CTL.",
                                                 " Press Any Key to Continue"}));
    } else {
      EXPECT_EQ(Text(caseDir.Read("TRASHCAN.CTL")), c.list);
      EXPECT_EQ(shown, (std::vector<std::string>{" Name already in TRASHCAN.CTL",
                                                 " Press Any Key to Continue"}));
    }
  }
}

TEST_F(NameListTest, F5AsksInTheTrashcanBoxAndAppendsTheNameAsStored) {
  Start("Ann Lee");
  dir.Write("TRASHCAN.CTL", Bytes("GUEST\r\n"));
  std::string confirmTitle, confirmText;
  uint16_t contextWhileAsked = 0;
  // The confirmation box is read while it is waiting: the title is 9 cells at (35,10) and the text
  // is 38 cells at (21,11). The help context in force during the question is recorded as well.
  Keys().Key(key::F5).Then([&] {
    confirmTitle = harness->Text(35, 10, 9);
    confirmText = harness->Text(21, 11, 38);
    contextWhileAsked = harness->session.screen.HelpContext;
  });
  // Enter with no move along the bar answers YES.
  PopupSeen seen = Answer(key::Enter);  // Enter takes YES, where the bar starts

  EXPECT_EQ(confirmTitle, " Confirm ");
  EXPECT_EQ(confirmText, "      Add this user to trashcan ?     ");
  EXPECT_EQ(contextWhileAsked, 61);
  EXPECT_EQ(seen.Title, FramedTitle(" Add to TRASHCAN.CTL "));
  EXPECT_EQ(seen.Lines[0], " User \"Ann Lee\" added to TRASHCAN.CTL.");
  EXPECT_EQ(Text(dir.Read("TRASHCAN.CTL")), "GUEST\r\nAnn Lee\r\n");
  // When the list already exists there is no pause. Compare the missing VIP list below, which adds
  // 500 ms when it is created.
  EXPECT_EQ(PausedMs(), 0) << "no pause when the list exists";
}

TEST_F(NameListTest, TheFirstAdditionToAMissingVipListCreatesIt) {
  Start("Ann Lee");
  std::string confirmText;
  Keys().Key(key::ShiftF1).Then([&] { confirmText = harness->Text(21, 11, 38); });
  PopupSeen seen = Answer('y');

  EXPECT_EQ(confirmText, "      Add this user to VIP.CTL ?      ");
  EXPECT_EQ(PausedMs(), 500);
  EXPECT_EQ(Text(dir.Read("VIP.CTL")), "Ann Lee\r\n");
  EXPECT_EQ(seen.Lines, (std::vector<std::string>{" User \"Ann Lee\" added to VIP.CTL.",
                                                  " Press Any Key to Continue"}));
}

TEST_F(NameListTest, NoOrEscWritesNothingAndLeavesTheScreenAsItWas) {
  // Three ways to decline. Each uses a fresh directory and harness, because the fixture's Start
  // can be used only once.
  for (uint16_t answer : {uint16_t{'n'}, uint16_t{'N'}, key::Esc}) {
    TempDir caseDir;
    BbsFiles users;
    users.AddUser("Ann Lee");
    users.WriteTo(caseDir);
    EditorHarness h(caseDir);
    VideoMemory before{}, after{};
    // `before` is taken at the first step and `after` once the answer has been handled, and the
    // two VideoMemory values are compared whole.
    h.console.Then([&] { before = h.session.screen.Video; })
        .Key(key::ShiftF1)
        .Key(answer)
        .Then([&] { after = h.session.screen.Video; });
    ASSERT_FALSE(h.Run().has_value());
    EXPECT_FALSE(caseDir.Exists("VIP.CTL")) << "answer " << answer;
    EXPECT_TRUE(before == after) << "answer " << answer;
  }
}

TEST_F(NameListTest, TheListIsFoundInAnyLetterCaseAndAppendedTo) {
  Start("Ann Lee");
  // The list exists only under a lower-case name. The append must go into that file and must not
  // create an upper-case one.
  dir.Write("trashcan.ctl", Bytes("GUEST\r\n"));
  Add(key::F5);
  EXPECT_EQ(Text(dir.Read("trashcan.ctl")), "GUEST\r\nAnn Lee\r\n");
  EXPECT_FALSE(dir.Exists("TRASHCAN.CTL"));
}

TEST_F(NameListTest, ALastEntryWithoutItsLineEndIsNotJoinedToTheName) {
  Start("Ann Lee");
  // The last entry has no CR LF. The expected bytes show that one is added before the new name, so
  // "HACKER" and "Ann Lee" stay on separate lines.
  dir.Write("TRASHCAN.CTL", Bytes("GUEST\r\nHACKER"));
  Add(key::F5);
  EXPECT_EQ(Text(dir.Read("TRASHCAN.CTL")), "GUEST\r\nHACKER\r\nAnn Lee\r\n");
}

TEST_F(NameListTest, AListThatExistsButCannotBeOpenedIsLeftAsItIs) {
  Start("Ann Lee");
  // A directory of the list's name, with a file in it.
  std::filesystem::create_directory(dir.File("TRASHCAN.CTL"));
  // The file inside keeps the directory non-empty. The checks below show that nothing inside it or
  // beside it changed.
  dir.Write("TRASHCAN.CTL/KEEP", Bytes("SYSOP\r\n"));
  const std::set<std::string> namesBefore = dir.Names();

  PopupSeen seen = Add(key::F5);
  EXPECT_EQ(seen.Lines[0], " Can't append to TRASHCAN.CTL (error 5), nothing added.");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("TRASHCAN.CTL")));
  EXPECT_EQ(Text(dir.Read("TRASHCAN.CTL/KEEP")), "SYSOP\r\n");
  EXPECT_EQ(dir.Names(), namesBefore);
}

TEST_F(NameListTest, AListWithoutPermissionsIsLeftByteIdentical) {
  // Root can open a file that has mode 0, so the refusal this test needs would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root may open any file";
  Start("Ann Lee");
  const std::string list = "GUEST\r\nSYSOP\r\n";
  dir.Write("VIP.CTL", Bytes(list));
  ASSERT_EQ(::chmod(dir.File("VIP.CTL").c_str(), 0), 0);

  PopupSeen seen = Add(key::ShiftF1);
  // The mode is restored after the run so that the test can read the list back.
  ASSERT_EQ(::chmod(dir.File("VIP.CTL").c_str(), 0600), 0);
  EXPECT_EQ(seen.Lines[0], " Can't append to VIP.CTL (error 5), nothing added.");
  EXPECT_EQ(Text(dir.Read("VIP.CTL")), list);
}

// Lists that cannot be used as they stand: each gets its message, nothing is written anywhere
// (a link's target included), and the editor goes on.
TEST(NameListFilesTest, UnusableListsAreNamedAndLeftAsTheyAre) {
  // This uses a plain TEST without the fixture; each case builds its own directory.
  struct Case {
    const char* What;
    std::function<void(const TempDir&)> Make;
    const char* Message;
  };
  const Case cases[] = {
      {"dangling symbolic link",
       [](const TempDir& d) {
         // The link points to a name that does not exist, so there is nothing behind it.
         ASSERT_EQ(::symlink("NOWHERE.CTL", d.File("TRASHCAN.CTL").c_str()), 0);
       },
       " TRASHCAN.CTL is a symbolic link, nothing added."},
      {"symbolic link to a file",
       [](const TempDir& d) {
         // OTHER.TXT is read again at the end to show that the link's target was not written.
         d.Write("OTHER.TXT", Bytes("keep me\r\n"));
         ASSERT_EQ(::symlink("OTHER.TXT", d.File("TRASHCAN.CTL").c_str()), 0);
       },
       " TRASHCAN.CTL is a symbolic link, nothing added."},
      {"pipe",
       [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.File("TRASHCAN.CTL").c_str(), 0600), 0); },
       " Can't append to TRASHCAN.CTL (error 5), nothing added."},
      {"list larger than 8 MB",
       [](const TempDir& d) {
         d.Write("TRASHCAN.CTL", Bytes("GUEST\r\n"));
         // 8 << 20 is 8,388,608, so the list is one byte over 8 MB.
         std::filesystem::resize_file(d.File("TRASHCAN.CTL"), (uint64_t{8} << 20) + 1);
       },
       " TRASHCAN.CTL is larger than 8 MB, nothing added."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    BbsFiles files;
    files.AddUser("Ann Lee");
    files.WriteTo(dir);
    c.Make(dir);
    const std::set<std::string> namesBefore = dir.Names();
    // symlink_status does not follow links, so only a plain regular file, here the oversized one,
    // gets its size taken. Links and the pipe give 0, which also avoids calling file_size on them.
    const uintmax_t sizeBefore = std::filesystem::symlink_status(dir.File("TRASHCAN.CTL")).type() ==
                                         std::filesystem::file_type::regular
                                     ? std::filesystem::file_size(dir.File("TRASHCAN.CTL"))
                                     : 0;
    EditorHarness h(dir);
    std::string shown;
    h.console.Key(key::F5).Key('y').Then(
        [&] { shown = TrimRight(h.Text(kPopupColumn, kPopupFirstRow, kPopupWidth)); });
    // The editor goes on after the popup: F10 ends it normally.
    h.console.Key(key::Enter).Key(key::F10);
    // Enter, then F10, was queued after the popup, so here the run must end with exit code 0,
    // showing that the editor went on after the message.
    auto outcome = h.Run();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->ExitCode, 0);
    EXPECT_EQ(shown, c.Message);
    EXPECT_EQ(dir.Names(), namesBefore);
    // Only the oversized case has a size to compare, and the refusal must leave the file at
    // exactly that size.
    if (sizeBefore > 0) {
      EXPECT_EQ(std::filesystem::file_size(dir.File("TRASHCAN.CTL")), sizeBefore);
    }
    // Only the symbolic-link-to-a-file case creates OTHER.TXT.
    if (dir.Exists("OTHER.TXT")) {
      EXPECT_EQ(Text(dir.Read("OTHER.TXT")), "keep me\r\n");
    }
  }
}

TEST_F(NameListTest, ANameWithAControlByteIsRefused) {
  // The second name is built with an explicit length so that its embedded zero byte is kept.
  const std::vector<std::string> names = {"Ann\r\nSYSOP", std::string("Ann\0Lee", 7), "Ann\x1A",
                                          "\nX"};
  for (const std::string& name : names) {
    // The trace gives the name's length rather than its bytes, because the bytes are control
    // characters.
    SCOPED_TRACE("name of " + std::to_string(name.size()) + " bytes");
    TempDir caseDir;
    BbsFiles users;
    users.AddUser(name);
    users.WriteTo(caseDir);
    caseDir.Write("TRASHCAN.CTL", Bytes("GUEST\r\n"));
    EditorHarness h(caseDir);
    std::string shown;
    h.console.Key(key::F5).Key('y').Then(
        [&] { shown = TrimRight(h.Text(kPopupColumn, kPopupFirstRow, kPopupWidth)); });
    h.console.Key(key::Enter);
    ASSERT_FALSE(h.Run().has_value());
    EXPECT_EQ(shown, " Name has a control character, not added to TRASHCAN.CTL.");
    // A refused name leaves the list exactly as written.
    EXPECT_EQ(Text(caseDir.Read("TRASHCAN.CTL")), "GUEST\r\n");
  }
}

}  // namespace
}  // namespace vuvi::test
