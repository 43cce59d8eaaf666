// The change journal in the editor: Alt-H shows the user's history and leaves the screen as it
// was; a journal that cannot be written is told once and editing goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/change_journal.h"
#include "screen/help_contexts.h"
#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// Joins rows 1 to 25 with a newline after each, so a find() on the result matches only text inside
// one row or across an explicit row break.
std::string Screen(const EditorHarness& h) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += h.Row(row) + "\n";
  return text;
}

class JournalScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.AddUser("Alpha");
    files.AddUser("Beta");
    files.WriteTo(dir);
  }
  TempDir dir;
  BbsFiles files;
};

TEST_F(JournalScenarioTest, AltHShowsTheUsersChangesNewestFirstAndPutsTheScreenBack) {
  EditorHarness h(dir);
  std::string before, shown, after;
  uint16_t help = 0;
  // Alpha (record 0) gets security 77 and then Alt-D; Beta's 33 on record 1 is there so the
  // history view can be checked for leaving another user's change out.
  h.console.Key(key::AltS).Type("77").Key(key::Enter);
  h.console.Key(key::AltD);
  h.console.Key(key::Down).Key(key::AltS).Type("33").Key(key::Enter);  // Beta's change
  // Up returns to Alpha before the first snapshot, so before and after compare the same user's
  // page.
  h.console.Key(key::Up).Then([&] { before = Screen(h); });
  h.console.Key(key::AltH).Then([&] {
    shown = Screen(h);
    help = h.session.screen.HelpContext;
  });
  h.console.Key(key::Esc).Then([&] { after = Screen(h); });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());

  EXPECT_EQ(help, help::kHistory);
  const size_t deleted = shown.find("Attrib: ");
  const size_t security = shown.find("Security: 10 \x1A 77");
  ASSERT_NE(deleted, std::string::npos) << shown;
  ASSERT_NE(security, std::string::npos) << shown;
  // Alt-D was pressed after Alt-S, so its attribute entry must appear higher on the screen than
  // the security entry.
  EXPECT_LT(deleted, security) << "newest first";
  // Matched only up to the colon after the minutes, leaving the seconds unchecked.
  EXPECT_NE(shown.find("1992-02-03 09:05:"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Alt-S security"), std::string::npos) << shown;
  // The search covers the whole screen, so the digits 33 must appear nowhere in the history view.
  EXPECT_EQ(shown.find("33"), std::string::npos) << "another user's change is not shown";
  EXPECT_EQ(after, before);
}

TEST_F(JournalScenarioTest, AJournalThatCannotBeWrittenIsToldOnceAndEditingGoesOn) {
  // A directory in the journal's place: no append can succeed, whoever runs the test.
  std::filesystem::create_directory(dir.File(kJournalName));
  EditorHarness h(dir);
  std::string first, second;
  h.console.Key(key::AltD).Then([&] { first = Screen(h); });
  h.console.Key(' ');
  h.console.Key(key::AltS).Type("55").Key(key::Enter).Then([&] { second = Screen(h); });
  h.console.Key(key::F10);
  ASSERT_TRUE(h.Run().has_value());

  EXPECT_NE(first.find("The change journal cannot be written"), std::string::npos) << first;
  EXPECT_NE(first.find("VUVIVUDA.JNL"), std::string::npos) << first;
  // The second save's screen must not mention the journal at all: the failed append is reported on
  // the first write only.
  EXPECT_EQ(second.find("journal"), std::string::npos) << second;
  // Both edits still reach USERS.BBS record 0 although every journal append failed.
  const UserRecord alpha = UserAt(dir, 0);
  EXPECT_TRUE(alpha.HasAttrib(attrib::kDeleted));
  EXPECT_EQ(alpha.Security(), 55);
}

}  // namespace
}  // namespace vuvi::test
