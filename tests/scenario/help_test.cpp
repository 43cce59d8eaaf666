// Context help: the help file found at start-up (or why not), F1 on the screens and fields that
// exist, the topic dispatch through ShowHelp, and the viewer's keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "help/open_help.h"
#include "help/show_help.h"
#include "screen/keys.h"
#include "screen/pages.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

std::vector<uint8_t> BuiltHelpFile() {
  std::ifstream in(VUVI_HELP_FILE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// All 2000 cells, to compare the screen before and after.
std::vector<Cell> Cells(const EditorHarness& h) {
  // The cells are copied, so later drawing cannot change the snapshot.
  const auto& cells = h.session.screen.Video.Cells;
  return {cells.begin(), cells.end()};
}

// The spaces on both sides of the title make only a whole title on row 2 match, not a part of a
// longer one.
bool ShowsTitle(const EditorHarness& h, const std::string& title) {
  return h.Row(2).find(" " + title + " ") != std::string::npos;
}

// Three users, alternately with and without an extra record. Tests that skip InstallHelp start the
// editor without a help file.
class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.AddUser("Alpha", true);
    files.AddUser("Bravo", false);
    files.AddUser("Charlie", true);
    files.WriteTo(dir);
  }
  void InstallHelp() { dir.Write("VUVIVUDA.HLP", BuiltHelpFile()); }

  // Runs until the script is used up; the editor must still be running.
  void RunToEnd(EditorHarness& h) {
    auto outcome = h.Run();
    // The streamed message is evaluated only when the assertion fails, that is when outcome has a
    // value, so the dereference is reached only then.
    ASSERT_FALSE(outcome.has_value()) << "the editor ended with exit code " << outcome->ExitCode;
  }

  TempDir dir;
  BbsFiles files;
};

TEST_F(HelpTest, MissingHelpFileSaysSoForASecondAndF1ShowsTheErrorBox) {
  EditorHarness h(dir);
  // Without a help file, F1 shows an error box instead of the viewer.
  h.console.Key(key::F1).Then([&] {
    EXPECT_NE(h.Row(4).find(" Help file not found.   Help is not available !"), std::string::npos);
    EXPECT_NE(h.Row(5).find(" Press Any key to continue"), std::string::npos);
  });
  // Any key closes the box, and row 4 no longer shows the text.
  h.console.Key('x').Then([&] { EXPECT_EQ(h.Row(4).find("Help file"), std::string::npos); });
  RunToEnd(h);
  EXPECT_FALSE(h.session.help.Available);
  // Only the one-second start-up notice paused the clock. The F1 box waits for a key and adds no
  // pause.
  EXPECT_EQ(h.clock.TotalPausedMs(), 1000);
}

struct OpenCase {
  const char* what;
  std::function<void(const TempDir&)> install;
  const char* message;  // nullptr: the file is usable
};

TEST_F(HelpTest, OpenHelpFileNamesWhyTheFileCannotBeUsed) {
  // Each case sets up its own directory. message is the first popup line expected, or nullptr when
  // the file opens.
  const OpenCase cases[] = {
      {"missing", [](const TempDir&) {}, "  Help file VUVIVUDA.HLP not found"},
      {"wrong signature",
       [](const TempDir& d) {
         std::vector<uint8_t> bytes = BuiltHelpFile();
         // Changing the first byte spoils the signature but keeps the length, so this case fails
         // on format, not on size.
         bytes[0] = 'X';
         d.Write("VUVIVUDA.HLP", bytes);
       },
       "  Help file has invalid format"},
      {"shorter than its header", [](const TempDir& d) { d.Write("VUVIVUDA.HLP", Bytes("TPH2")); },
       "  Unexpected end of file reading VUVIVUDA.HLP"},
      {"a directory of that name",
       [](const TempDir& d) { std::filesystem::create_directory(d.File("VUVIVUDA.HLP")); },
       "  Help initialization error 5"},
      {"built file", [](const TempDir& d) { d.Write("VUVIVUDA.HLP", BuiltHelpFile()); }, nullptr},
      {"lower-case name", [](const TempDir& d) { d.Write("vuvivuda.hlp", BuiltHelpFile()); },
       nullptr},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh TempDir per case, so the fixture's dir and any earlier case do not leak into this
    // one.
    TempDir work;
    c.install(work);
    EditorHarness h(work);
    const std::vector<Cell> before = Cells(h);
    OpenHelpFile(h.session);
    EXPECT_EQ(h.session.help.Available, c.message == nullptr);
    EXPECT_EQ(Cells(h), before);  // the popup is gone again
    if (c.message) {
      EXPECT_EQ(h.clock.TotalPausedMs(), 1000);
      // The popup as it stood during its second.
      std::string line1, line2;
      // The popup is already erased from the screen, so its text is read from the console's last
      // drawn frame, columns 16 to 64.
      for (int x = 16; x <= 64; ++x) {
        line1 += static_cast<char>(h.console.LastFrame().At(x, 7).Char);
        line2 += static_cast<char>(h.console.LastFrame().At(x, 8).Char);
      }
      EXPECT_EQ(line1.substr(0, std::string(c.message).size()), c.message);
      EXPECT_EQ(line2.substr(0, 25), "  Helps are not available");
      EXPECT_EQ(h.console.LastFrame().At(16, 7).Attr, 0x4E);
      EXPECT_EQ(h.console.LastFrame().At(15, 6).Attr, 0x4F);
    } else {
      EXPECT_EQ(h.clock.TotalPausedMs(), 0);
      // Topic 1 of the built file is the browse screen's topic.
      EXPECT_EQ(h.session.help.File.TopicName(1), "Browse screen");
    }
  }
}

TEST_F(HelpTest, LookupTakesTheFirstFileFoundInTheCurrentDirectoryThenTheSearchDirectories) {
  TempDir other;
  other.Write("VUVIVUDA.HLP", BuiltHelpFile());
  {
    EditorHarness h(dir);
    // The first search directory does not exist and is passed over, and the file in other is then
    // found.
    h.session.help.SearchDirs = std::vector<std::string>{dir.File("missing-dir"), other.Path()};
    OpenHelpFile(h.session);
    EXPECT_TRUE(h.session.help.Available);
  }
  {
    // A bad file in the current directory wins over the good one in other, because lookup stops at
    // the first file found. Help is therefore unavailable.
    dir.Write("VUVIVUDA.HLP", Bytes("NOT A HELP FILE AT ALL, LONG ENOUGH"));
    EditorHarness h(dir);
    h.session.help.SearchDirs = std::vector<std::string>{other.Path()};
    OpenHelpFile(h.session);
    EXPECT_FALSE(h.session.help.Available);
  }
}

TEST_F(HelpTest, F1OnTheBrowseScreenShowsItsTopicAndEscRestoresTheScreen) {
  InstallHelp();
  EditorHarness h(dir);
  std::vector<Cell> before;
  h.console.Then([&] { before = Cells(h); });
  h.console.Key(key::F1).Then([&] {
    EXPECT_TRUE(ShowsTitle(h, "Browse screen"));
    EXPECT_EQ(h.Text(4, 3, 17), "The browse screen");
    EXPECT_EQ(h.Attr(4, 3), 0x7F);    // heading: second mark
    EXPECT_EQ(h.Char(2, 2), 0xC9);    // frame from column 2, row 2 ...
    EXPECT_EQ(h.Char(79, 23), 0xBC);  // ... to row 23, right edge from the file's width
    EXPECT_EQ(h.Attr(2, 2), 0x70);
    // The cursor stays hidden while the viewer is open.
    EXPECT_EQ(h.session.screen.CursorShape, kHiddenCursor);
  });
  h.console.Key(key::Esc).Then([&] { EXPECT_EQ(Cells(h), before); });
  RunToEnd(h);
  EXPECT_TRUE(h.session.help.Available);
  // Closing the viewer leaves the browse screen's context, 1, in place.
  EXPECT_EQ(h.session.screen.HelpContext, 1);
}

TEST_F(HelpTest, MonochromeScreenGetsTheMonochromeHelpColours) {
  InstallHelp();
  EditorHarness h(dir);
  h.console.SetMonochrome(true);
  h.console.Key(key::F1).Then([&] {
    EXPECT_TRUE(ShowsTitle(h, "Browse screen"));
    EXPECT_EQ(h.Attr(2, 2), 0x0F);  // frame
    EXPECT_EQ(h.Attr(4, 4), 0x07);  // text
    EXPECT_EQ(h.Attr(4, 3), 0x0F);  // heading (second mark)
    const size_t jump = h.Row(16).find("Jump To");
    ASSERT_NE(jump, std::string::npos);
    // find gives a 0-based index, but screen columns start at 1, hence the +1. In monochrome the
    // chosen reference is 0x70 and the other 0x09.
    EXPECT_EQ(h.Attr(static_cast<int>(jump) + 1, 16), 0x70);  // chosen cross-reference
    const size_t search = h.Row(18).find("Search");
    ASSERT_NE(search, std::string::npos);
    EXPECT_EQ(h.Attr(static_cast<int>(search) + 1, 18), 0x09);
    const size_t title = h.Row(2).find("Browse screen");
    EXPECT_EQ(h.Attr(static_cast<int>(title) + 1, 2), 0x70);
  });
  h.console.Key(key::Esc);
  RunToEnd(h);
}

TEST_F(HelpTest, TheClockKeepsRunningWhileHelpIsShown) {
  InstallHelp();
  EditorHarness h(dir);
  h.console.Key(key::F1)
      .Then([&] {
        // The time changes while the viewer waits for a key. The next check sees it redrawn in the
        // status line without leaving help.
        h.clock.Set(DateTime{1992, 2, 3, 9, 7, 0, 0});
      })
      .Then([&] {
        EXPECT_TRUE(ShowsTitle(h, "Browse screen"));
        EXPECT_EQ(h.Text(41, 1, 5), "09:07");
      });
  h.console.Key(key::Esc);
  RunToEnd(h);
}

TEST_F(HelpTest, ViewerPagesFollowsCrossReferencesGoesBackAndShowsTheIndex) {
  InstallHelp();
  EditorHarness h(dir);
  auto title = [&](const std::string& t) {
    // t is captured by value, because the returned check runs after title() has returned.
    return [&h, t] { EXPECT_TRUE(ShowsTitle(h, t)) << h.Row(2); };
  };
  h.console.Key(key::F1).Then([&] {
    EXPECT_NE(h.Row(23).find(" 1/3 "), std::string::npos);
    // The first cross-reference of the page is the chosen one.
    const size_t jump = h.Row(16).find("Jump To");
    ASSERT_NE(jump, std::string::npos);
    // In colour the chosen reference takes 0x0E and the others 0x7E.
    EXPECT_EQ(h.Attr(static_cast<int>(jump) + 1, 16), 0x0E);
    const size_t search = h.Row(18).find("Search");
    ASSERT_NE(search, std::string::npos);
    EXPECT_EQ(h.Attr(static_cast<int>(search) + 1, 18), 0x7E);
  });
  h.console.Key(key::PgDn).Then([&] { EXPECT_NE(h.Row(23).find(" 2/3 "), std::string::npos); });
  h.console.Key(key::End).Then([&] { EXPECT_NE(h.Row(23).find(" 3/3 "), std::string::npos); });
  // PgDn on the last page stays on page 3.
  h.console.Key(key::PgDn).Then([&] { EXPECT_NE(h.Row(23).find(" 3/3 "), std::string::npos); });
  h.console.Key(key::PgUp).Key(key::Home).Then(
      [&] { EXPECT_NE(h.Row(23).find(" 1/3 "), std::string::npos); });
  // Tab moves to the second reference, Search, and Enter follows it.
  h.console.Key(key::Tab).Key(key::Enter).Then(title("Search"));
  // Shift-Tab from the first reference wraps to the last one, which on the Search topic leads to
  // the browse screen.
  h.console.Key(key::ShiftTab).Key(key::Enter).Then(title("Browse screen"));  // last reference
  // Backspace returns to the topic shown before, taken from the viewer's history.
  h.console.Key(key::Backspace).Then(title("Search"));
  h.console.Key(key::AltB).Then([&] {
    EXPECT_TRUE(ShowsTitle(h, "Browse screen"));
    EXPECT_NE(h.Row(23).find(" 1/3 "), std::string::npos);
  });
  // F1 inside the viewer opens the index, whose first entry is "Add to trashcan".
  h.console.Key(key::F1).Then([&] {
    EXPECT_TRUE(ShowsTitle(h, "Help index"));
    EXPECT_EQ(h.Text(4, 3, 15), "Add to trashcan");
  });
  h.console.Key(key::Down).Key(key::Enter).Then(title("Add to VIP list"));
  h.console.Key(key::Backspace).Then(title("Help index"));
  h.console.Key(key::Backspace).Then(title("Browse screen"));
  // At the oldest topic in the history, Backspace keeps the topic shown.
  h.console.Key(key::Backspace).Then(title("Browse screen"));  // nothing further back
  // Esc closes the viewer and brings back the browse screen, whose row 2 holds "Name:".
  h.console.Key(key::Esc).Then([&] { EXPECT_TRUE(h.Row(2).find("Name:") != std::string::npos); });
  RunToEnd(h);
}

TEST_F(HelpTest, F1InEditModeShowsTheFieldsTopic) {
  InstallHelp();
  EditorHarness h(dir);
  h.console.Key(key::F2);
  for (int i = 1; i < 13; ++i) h.console.Key(key::Down);  // to field 13, Expiration
  h.console.Key(key::F1).Then([&] { EXPECT_TRUE(ShowsTitle(h, "Expiration")) << h.Row(2); });
  // Esc closes the viewer, and Up moves to field 12, whose topic is Birthday.
  h.console.Key(key::Esc).Key(key::Up).Key(key::F1).Then(
      [&] { EXPECT_TRUE(ShowsTitle(h, "Birthday")); });
  // The first Esc closes the viewer; the second leaves edit mode and brings up the Save changes
  // question.
  h.console.Key(key::Esc).Key(key::Esc).Then(
      [&] { EXPECT_NE(h.Row(10).find("Save changes"), std::string::npos); });
  h.console.Key(key::F1).Then([&] { EXPECT_TRUE(ShowsTitle(h, "Save changes")); });
  // 'n' discards the edit, so the editor returns to browsing and RunToEnd still finds it running.
  h.console.Key(key::Esc).Key('n');
  RunToEnd(h);
}

TEST_F(HelpTest, F1InTheSearchShowsTheMenuTopicAndTheResultListTopic) {
  InstallHelp();
  EditorHarness h(dir);
  // F4 opens the search menu, and F1 there shows the menu's topic.
  h.console.Key(key::F4).Key(key::F1).Then(
      [&] { EXPECT_TRUE(ShowsTitle(h, "Search")) << h.Row(2); });
  // Esc closes the viewer, and Enter picks the menu entry. "a" matches Alpha, Bravo and Charlie,
  // so a result list opens.
  h.console.Key(key::Esc).Key(key::Enter).Type("a").Key(key::Enter);  // three names hold an a
  h.console.Key(key::F1).Then([&] { EXPECT_TRUE(ShowsTitle(h, "Select user")) << h.Row(2); });
  h.console.Key(key::Esc).Key(key::Esc);
  RunToEnd(h);
}

struct ShowCase {
  uint16_t context;
  uint8_t field;
  uint8_t page;
  const char* title;  // nullptr: no help at all
};

// The flags and attributes editors and the system totals reach help through ShowHelp with their
// own context and item.
TEST_F(HelpTest, ShowHelpChoosesTheTopicByContextItemAndPage) {
  InstallHelp();
  // The same item can lead to different topics by page (context 67, item 12). Items or pages a
  // context does not cover, and context 0, give no help.
  const ShowCase cases[] = {
      {3, 0, 1, "Edit mode"},
      {3, 35, 2, "Edit mode"},
      {66, 1, 1, "Flags A"},
      {66, 4, 1, "Flags D"},
      {66, 5, 1, nullptr},
      {67, 12, 1, "Comb. mail check"},
      {67, 12, 2, "Del F after view"},
      {67, 14, 2, "File viewed"},
      {67, 14, 1, nullptr},
      {72, 1, 2, "Total calls"},
      {72, 2, 2, "Last caller"},
      {69, 0, 1, "Select user"},
      {0, 0, 1, nullptr},
  };
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.context) + "/" + std::to_string(c.field));
    EditorHarness h(dir);
    // OpenHelpFile is called directly, because ShowHelp runs without the editor loop.
    OpenHelpFile(h.session);
    ASSERT_TRUE(h.session.help.Available);
    h.session.screen.HelpContext = c.context;
    h.session.browse.CurrentField = c.field;
    h.session.browse.ScreenPage = c.page;
    ShowClock(h.session.screen);  // the viewer's key wait keeps the clock current
    const std::vector<Cell> before = Cells(h);
    bool shown = false;
    // The check and Esc are queued for the viewer's key wait. When no topic matches, nothing reads
    // them and the script stays full.
    h.console.Then([&] { shown = c.title && ShowsTitle(h, c.title); }).Key(key::Esc);
    ShowHelp(h.session);
    EXPECT_EQ(shown, c.title != nullptr);
    EXPECT_EQ(Cells(h), before);
    EXPECT_EQ(h.console.ScriptEmpty(), c.title != nullptr);  // no help reads no key
    // ShowHelp must give back the caller's context and current field unchanged.
    EXPECT_EQ(h.session.screen.HelpContext, c.context);
    EXPECT_EQ(h.session.browse.CurrentField, c.field);
  }
}

}  // namespace
}  // namespace vuvi::test
