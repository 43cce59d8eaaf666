// F3 and Shift-F5: the current user's questionnaire answers, driven through the whole editor
// with scripted keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// The popup (2,2)-(79,23): twenty interior rows from row 3, 76 columns from column 3.
constexpr int kFirstRow = 3;
constexpr int kRows = 20;
constexpr int kColumn = 3;
constexpr int kWidth = 76;

// The leading space matches the one-column indent that shown lines start with in the expected rows
// below.
constexpr const char* kPressAnyKey = " Press Any Key to Continue";

// Drops only trailing spaces, the popup's blank fill, so expected rows need no padding to 76
// columns.
std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Ends every line with CR LF, the last one too; the test for the last block writes its text
// without a final CR LF to cover the other case.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The popup's rows as shown, trailing blanks removed, empty rows at the bottom dropped.
using Shown = std::vector<std::string>;

// Each test calls Start before scripting keys, since Start writes the user files and builds the
// harness that Keys and Close use. Answer files can still be written after Start, because they are
// read only when Run processes the keys.
class AnswersTest : public ::testing::Test {
 protected:
  EditorHarness& Start(const std::string& userName = "Ann Lee") {
    files.AddUser(userName);
    files.WriteTo(dir);
    harness = std::make_unique<EditorHarness>(dir);
    return *harness;
  }
  ScriptedConsole& Keys() { return harness->console; }

  void WriteAnswers(const std::string& name, const std::string& text) const {
    dir.Write(name, Bytes(text));
  }

  // Scripts a key for the popup's Press Any Key, noting what it shows then; runs the editor.
  Shown Close() {
    Shown shown;
    // Then runs when the script reaches it: after the earlier keys and before Enter closes the
    // popup, so the snapshot shows the popup still open.
    Keys().Then([this, &shown] { shown = ReadPopup(); }).Key(key::Enter);
    auto outcome = harness->Run();
    // The stream after EXPECT_FALSE is evaluated only when the check fails, so outcome is
    // dereferenced only when it holds a value.
    EXPECT_FALSE(outcome.has_value()) << "the editor ended with exit code " << outcome->ExitCode;
    EXPECT_TRUE(harness->session.screen.Popups.empty());
    return shown;
  }

  Shown F3() {
    Keys().Key(key::F3);
    return Close();
  }

  Shown ShiftF5(const std::string& typed) {
    Keys().Key(key::ShiftF5).Type(typed).Key(key::Enter);
    return Close();
  }

  // Reads the twenty interior rows at the popup's fixed place and drops blank rows at the bottom,
  // so expected lists need not spell out empty rows.
  Shown ReadPopup() const {
    Shown rows;
    for (int row = kFirstRow; row < kFirstRow + kRows; ++row)
      rows.push_back(TrimRight(harness->Text(kColumn, row, kWidth)));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  TempDir dir;
  BbsFiles files;
  std::unique_ptr<EditorHarness> harness;
};

TEST_F(AnswersTest, TheFirstHeaderHoldingTheNameStartsTheBlockAndTheNextHeaderEndsIt) {
  // The user is named just John, so John Smith's header, the first one holding the name, starts
  // the block even though a header for John himself follows.
  Start("John");
  WriteAnswers("NEWUSER.ASW",
               CrLf({"Welcome text", "** Mary Poe answered on 01-02-92 at 10:00", "A: mary",
                     "** John Smith answered on 01-03-92 at 11:00", "A: smith", "",
                     "** John answered on 01-04-92 at 12:00", "A: john"}));
  // The block is A: smith plus the empty line before the next header; the popup adds an empty row
  // after the header and another before Press Any Key.
  EXPECT_EQ(F3(), (Shown{" ** John Smith answered on 01-03-92 at 11:00", "", " A: smith", "", "",
                         kPressAnyKey}));
  EXPECT_EQ(harness->session.screen.HelpContext, 8);
}

TEST_F(AnswersTest, TheNameMatchesInAnyLetterCaseButTheHeaderWordsDoNot) {
  Start("Ann Lee");
  // Only the third header counts. The first has its words in capitals and the second lacks the
  // space after the asterisks, while ANN LEE matches the name in another case.
  WriteAnswers("NEWUSER.ASW", CrLf({"** Ann Lee ANSWERED ON 01-02-92", "A: not a header",
                                    "**Ann Lee answered on 01-02-92", "A: nor this",
                                    "** ANN LEE answered on 02-02-92", "A: yes"}));
  EXPECT_EQ(F3(), (Shown{" ** ANN LEE answered on 02-02-92", "", " A: yes", "", kPressAnyKey}));
}

TEST_F(AnswersTest, TheLastBlockEndsAtTheEndOfTheFile) {
  Start("Ann Lee");
  WriteAnswers("NEWUSER.ASW",
               "** Bob answered on 1\r\nA: bob\r\n** Ann Lee answered on 2\r\n"
               "A: one\r\nA: two");
  EXPECT_EQ(F3(), (Shown{" ** Ann Lee answered on 2", "", " A: one", " A: two", "", kPressAnyKey}));
}

TEST_F(AnswersTest, ALongBlockShowsItsHeaderAndFifteenLinesMore) {
  // Lengths just over a screen, well over it and far beyond all show the same rows, so only the
  // first fifteen lines after the header are taken.
  for (int lines : {30, 51, 400}) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    TempDir caseDir;
    BbsFiles users;
    users.AddUser("Ann Lee");
    users.WriteTo(caseDir);
    std::vector<std::string> text = {"** Ann Lee answered on 01-02-92"};
    for (int k = 2; k <= lines; ++k) text.push_back("Line " + std::to_string(k));
    text.push_back("** Bob answered on 01-02-92");
    text.push_back("Bob's line");
    caseDir.Write("NEWUSER.ASW", Bytes(CrLf(text)));

    EditorHarness h(caseDir);
    Shown shown;
    // All twenty rows are kept, blank ones too, so the check also proves that nothing is drawn
    // below Press Any Key.
    h.console.Key(key::F3).Then([&] {
      for (int row = kFirstRow; row < kFirstRow + kRows; ++row)
        shown.push_back(TrimRight(h.Text(kColumn, row, kWidth)));
    });
    h.console.Key(key::Enter);
    ASSERT_FALSE(h.Run().has_value());

    Shown expected = {" ** Ann Lee answered on 01-02-92", ""};
    for (int k = 2; k <= 16; ++k) expected.push_back(" Line " + std::to_string(k));
    expected.insert(expected.end(), {"", kPressAnyKey, ""});
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(AnswersTest, AUserWithoutAnswersIsNotFoundInWhicheverFile) {
  Start("Ann Lee");
  WriteAnswers("NEWUSER.ASW", CrLf({"** Bob answered on 01-02-92", "A: bob"}));
  WriteAnswers("OTHER.ASW", CrLf({"** Bob answered on 01-02-92", "A: bob"}));
  Shown fromF3;
  // F3's popup is captured and closed first; the Shift-F5 search follows in the same run, which
  // ShiftF5 starts through Close.
  Keys().Key(key::F3).Then([&] { fromF3 = ReadPopup(); }).Key(key::Enter);
  EXPECT_EQ(ShiftF5("other.asw"), (Shown{" Searching user, Ann Lee, from other.asw",
                                         "Ann Lee not found in NEWUSER.ASW", "", kPressAnyKey}));
  EXPECT_EQ(fromF3, (Shown{" Searching user, Ann Lee, from NEWUSER.ASW",
                           "Ann Lee not found in NEWUSER.ASW", "", kPressAnyKey}));
}

// A file far larger than any questionnaire (here a sparse one just past the limit) is not
// read line by line with the clock stopped: it is named and left.
TEST_F(AnswersTest, AnAnswerFileLargerThanTheLimitIsRefused) {
  Start();
  WriteAnswers("NEWUSER.ASW", CrLf({"** Ann Lee answered on 01-02-92", "Yes"}));
  // 8 << 20 is 8,388,608 bytes, and one more byte puts the file just past the limit while its text
  // still holds a matching block.
  std::filesystem::resize_file(dir.File("NEWUSER.ASW"), (uint64_t{8} << 20) + 1);
  EXPECT_EQ(F3(),
            (Shown{" Searching user, Ann Lee, from NEWUSER.ASW",
                   " Sorry, NEWUSER.ASW is larger than 8 MB; it is not read.", "", kPressAnyKey}));
}

// No answer file is written at all, so the popup names the file it searched for and says why it
// cannot go on.
TEST_F(AnswersTest, AMissingAnswerFileIsReported) {
  Start("Ann Lee");
  EXPECT_EQ(F3(),
            (Shown{" Searching user, Ann Lee, from NEWUSER.ASW", " Sorry, NEWUSER.ASW not found.",
                   " Can't Find Questionnaire Answers without Answer File!", "", kPressAnyKey}));
}

// The system directory differs from the current one here: NEWUSER.ASW is found in either, any
// other answer file only where it is named.
TEST_F(AnswersTest, NewuserAswInAnyLetterCaseFallsBackToTheSystemDirectory) {
  // Every case uses the same text, so only the name on disk and what is typed decide whether the
  // file is found.
  const std::string answers = CrLf({"** Ann Lee answered on 01-02-92", "A: from the system"});
  struct Case {
    std::string onDisk;  // in the system directory
    std::string typed;   // empty: F3
    bool found;
  } cases[] = {
      {"NEWUSER.ASW", "", true},
      {"newuser.asw", "", true},
      {"NEWUSER.ASW", "newuser.asw", true},
      {"NewUser.Asw", "nEWUSER.aSW", true},
      {"OTHER.ASW", "OTHER.ASW", false},
      {"OTHER.ASW", "other.asw", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onDisk + " typed as \"" + c.typed + "\"");
    TempDir systemDir, workDir;
    BbsFiles users;
    users.AddUser("Ann Lee");
    users.WriteTo(systemDir);
    systemDir.Write(c.onDisk, Bytes(answers));
    EditorHarness h(systemDir);
    // The work directory is empty, so any file found must come from systemDir.
    h.session.bbs.WorkDir = workDir.Path();
    if (c.typed.empty()) {
      h.console.Key(key::F3);
    } else {
      h.console.Key(key::ShiftF5).Type(c.typed).Key(key::Enter);
    }
    std::string first, second;
    // Only two rows are read: the header on the first row when the file is found, or the not-found
    // message on the second.
    h.console.Then([&] {
      first = TrimRight(h.Text(kColumn, kFirstRow, kWidth));
      second = TrimRight(h.Text(kColumn, kFirstRow + 1, kWidth));
    });
    h.console.Key(key::Enter);
    ASSERT_FALSE(h.Run().has_value());
    // OTHER.ASW is missing from the work directory even when typed with the exact case it has in
    // systemDir, while NEWUSER.ASW is found with any case on disk or typed.
    if (c.found) {
      EXPECT_EQ(first, " ** Ann Lee answered on 01-02-92");
    } else {
      EXPECT_EQ(second, " Sorry, OTHER.ASW not found.");
    }
  }
}

TEST_F(AnswersTest, ShiftF5ReadsTheFileAsTypedFromTheCurrentDirectory) {
  Start("Ann Lee");
  std::string prompt, title;
  // The title and prompt are read while the name prompt is open, before anything is typed.
  Keys().Key(key::ShiftF5).Then([&] {
    title = harness->Text(32, 3, 16);
    prompt = harness->Text(6, 4, 33);
  });
  Keys().Type("MY.ASW").Key(key::Enter);
  // MY.ASW is written after the keys are scripted but before Close runs the editor, which is when
  // the file is read.
  WriteAnswers("MY.ASW", CrLf({"** Ann Lee answered on 01-02-92", "A: mine"}));
  EXPECT_EQ(Close(), (Shown{" ** Ann Lee answered on 01-02-92", "", " A: mine", "", kPressAnyKey}));
  EXPECT_EQ(title, " .ASW file name ");
  EXPECT_EQ(prompt, "Enter *.ASW file path and name : ");
}

TEST_F(AnswersTest, ShiftF5WithEscOrAnEmptyNameShowsNothingMore) {
  Start("Ann Lee");
  WriteAnswers("NEWUSER.ASW", CrLf({"** Ann Lee answered on 01-02-92", "A: yes"}));
  // The whole video memory is compared, so any cell the prompt left changed, even outside the
  // popup, fails the test.
  VideoMemory before{}, afterEsc{}, afterEmpty{};
  Keys()
      .Then([&] { before = harness->session.screen.Video; })
      .Key(key::ShiftF5)
      .Type("NEWUSER.ASW")
      .Key(key::Esc)
      .Then([&] { afterEsc = harness->session.screen.Video; })
      .Key(key::ShiftF5)
      .Key(key::Enter)
      .Then([&] { afterEmpty = harness->session.screen.Video; });
  ASSERT_FALSE(harness->Run().has_value());
  // Esc after typing a name, and Enter on an empty name, must both leave the screen exactly as
  // before the first Shift-F5.
  EXPECT_TRUE(before == afterEsc);
  EXPECT_TRUE(before == afterEmpty);
}

TEST_F(AnswersTest, ControlBytesShowAsGlyphsAndWideLinesWrap) {
  Start("Ann Lee");
  // Control bytes, including tab, backspace and an escape sequence, each must be drawn as one
  // glyph in its own cell and not acted on.
  const std::string controls = std::string("A:\x01\x07\x08\x09\x1B[2J\x1A\x7F") + "end";
  // 100 characters: the first row holds the indent and 75 of them, and the next row the other 25
  // with no indent.
  const std::string wide = "W" + std::string(98, '-') + "E";          // 100 characters
  // 306 characters with the indent; cut to 256 (the indent and 255 bytes), they fill rows of 76,
  // 76, 76 and 28.
  const std::string overlong = "L" + std::string(300, '=') + "tail";  // cut at 255
  WriteAnswers("NEWUSER.ASW",
               CrLf({"** Ann Lee answered on 01-02-92", controls, wide, overlong, "after"}));
  Shown shown = F3();

  // At least twelve rows, so every index read below exists.
  ASSERT_GE(shown.size(), 12u);
  EXPECT_EQ(shown[2], " " + controls) << "every byte in a cell of its own, in order";
  EXPECT_EQ(shown[3], " " + wide.substr(0, 75));
  EXPECT_EQ(shown[4], wide.substr(75));
  const std::string cut = (" " + overlong).substr(0, 256);
  EXPECT_EQ(shown[5], cut.substr(0, 76));
  EXPECT_EQ(shown[6], cut.substr(76, 76));
  EXPECT_EQ(shown[7], cut.substr(152, 76));
  EXPECT_EQ(shown[8], cut.substr(228));
  // The line after the cut one starts its own row, so the cut drops the tail rather than carrying
  // it over.
  EXPECT_EQ(shown[9], " after");
}

}  // namespace
}  // namespace vuvi::test
