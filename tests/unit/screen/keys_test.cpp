/*
 * Tests key reading and the two small dialogs built on it, against a scripted console and clock.
 * GetKey turns wheel turns and key-bar clicks into keys and reports other left clicks as
 * key::Mouse with screen.Mouse set. While it waits it runs the idle hook and presents the screen.
 * AskConfirm draws a box, answers Yes/No/Cancel from keys and restores the screen, help topic and
 * cursor. PressAnyKey writes a prompt in the current popup and consumes one key. Console.Then
 * queues an action run at a wait, which lets tests inspect the screen mid-call.
 */
#include "screen/keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/output.h"
#include "screen/pages.h"
#include "screen/popup.h"
#include "screen/text_window.h"
#include "screen_fixture.h"

namespace vuvi::test {
namespace {

using GetKeyTest = ScreenTest;

TEST_F(GetKeyTest, TheWheelAndTheKeyBarAreKeysOtherClicksPlaces) {
  // Key bars are indexed by their kind minus one. Slot 3 holds the F4 label and the key a click on
  // it produces.
  KeyBar& browse = screen.KeyBars[kKeyBarBrowse - 1];
  browse.Labels[3] = KeyBarLabel(4, "Find");
  browse.Keys[3] = key::F4;
  ShowKeyBar(screen, kKeyBarBrowse);
  // Per the expectations below, wheel up gives Up and wheel down gives Down. A click on the "Find"
  // label at column 27, row 25 gives F4, while one at column 32 hits the separator and produces
  // nothing.
  console.Wheel(true).Wheel(false).Click(27, 25).Click(32, 25);
  // A right-button press is dropped; only the left click at (5,6) reaches GetKey as a place.
  console.Mouse({.Button = 2, .Column = 5, .Row = 5}).Click(5, 6);
  EXPECT_EQ(GetKey(screen), key::Up);
  EXPECT_EQ(GetKey(screen), key::Down);
  EXPECT_EQ(GetKey(screen), key::F4);
  // The separator and the right button are nothing; the next left click is a place.
  EXPECT_EQ(GetKey(screen), key::Mouse);
  EXPECT_EQ(screen.Mouse, (MouseEvent{.Column = 5, .Row = 6}));

  // Over a popup the browse bar is no key; the edit bar's Esc is.
  OpenPopup(screen, 10, 5, 50, 9, " Note ", 0x70, 0x70);
  console.Click(27, 25).Type("k");
  EXPECT_EQ(GetKey(screen), key::Mouse);
  EXPECT_EQ(GetKey(screen), 'k');
  ShowKeyBar(screen, kKeyBarEdit);
  console.Click(75, 25);
  EXPECT_EQ(GetKey(screen), key::Esc);
}

TEST_F(GetKeyTest, PressAnyKeyTakesAClickOnItsPopupOnly) {
  OpenPopup(screen, 10, 5, 50, 9, " Note ", 0x70, 0x70);
  // The clicks at (5,20) and (60,7) fall outside the popup spanning columns 10-50 and are ignored.
  // The click at (30,7) is inside and ends the wait, leaving 'z' unread.
  console.Click(5, 20).Click(60, 7).Click(30, 7).Type("z");
  PressAnyKey(screen, 0x70);
  EXPECT_EQ(GetKey(screen), 'z');
}

TEST_F(GetKeyTest, ReturnsKeysAsTheyCome) {
  console.Key(key::F10).Key(key::AltA).Type("a");
  // Keys come back as the numeric codes of the key constants. WaitCount staying 0 shows ready
  // input is returned without any idle wait.
  EXPECT_EQ(GetKey(screen), 0x4400);
  EXPECT_EQ(GetKey(screen), 0x1E00);
  EXPECT_EQ(GetKey(screen), 0x61);
  EXPECT_EQ(console.WaitCount(), 0);
}

TEST_F(GetKeyTest, CallsTheIdleHookAndShowsTheScreenOnEveryIdlePass) {
  int idleCalls = 0;
  screen.IdleHook = [&] { ++idleCalls; };
  WriteAt(screen, 1, 1, 0x0E, "shown");
  // The first queued action runs at the first wait. By then the hook has run once and the frame
  // presented equals screen.Video.
  console.Then([&] {
    EXPECT_EQ(idleCalls, 1);
    EXPECT_EQ(console.LastFrame(), screen.Video);
  });
  console.Then([] {}).Key('k');
  EXPECT_EQ(GetKey(screen), 'k');
  EXPECT_EQ(idleCalls, 2);
  // Two waits mean two idle passes: the hook runs and the screen is presented on each.
  EXPECT_EQ(console.PresentCount(), 2);
}

TEST_F(GetKeyTest, PasswordModeSkipsTheIdleHook) {
  int idleCalls = 0;
  screen.IdleHook = [&] { ++idleCalls; };
  screen.PasswordMode = true;
  console.Then([] {}).Key('k');
  EXPECT_EQ(GetKey(screen), 'k');
  EXPECT_EQ(idleCalls, 0);
  // In password mode the hook is skipped, but the single wait still presents the screen once.
  EXPECT_EQ(console.PresentCount(), 1);
}

TEST_F(GetKeyTest, WaitingWithAnEmptyScriptEndsTheTest) {
  EXPECT_THROW(GetKey(screen), ScriptExhausted);
}

class AskConfirmTest : public ScreenTest {
 protected:
  void SetUp() override {
    // CursorShape is set unlike NormalCursor; after AskConfirm the shape equals 0x0607, so the
    // cursor is restored to NormalCursor, not to the prior shape.
    screen.NormalCursor = 0x0607;
    screen.CursorShape = 0x0407;
    screen.HelpContext = 7;
    for (size_t i = 0; i < screen.Video.Cells.size(); ++i)
      screen.Video.Cells[i] = Cell{static_cast<uint8_t>('a' + i % 26), 0x1B};
    before = screen.Video;
  }
  // The button line, columns 24-45 of row 13, and where the yellow bar lies.
  void ExpectButtons(uint8_t choice) {
    // The highlighted button uses 0x0E over columns 30-36 for YES or 40-45 for NO; the rest of the
    // line keeps the box colour 0x70.
    if (choice == kAnswerYes) {
      EXPECT_EQ(RowText(screen, 13, 24, 45), "        YES       NO  ");
      EXPECT_TRUE(RowHasAttr(screen, 13, 24, 29, 0x70));
      EXPECT_TRUE(RowHasAttr(screen, 13, 30, 36, 0x0E));
      EXPECT_TRUE(RowHasAttr(screen, 13, 37, 45, 0x70));
    } else {
      EXPECT_EQ(RowText(screen, 13, 24, 45), "        YES       NO  ");
      EXPECT_TRUE(RowHasAttr(screen, 13, 24, 39, 0x70));
      EXPECT_TRUE(RowHasAttr(screen, 13, 40, 45, 0x0E));
    }
  }
  uint8_t Ask(uint8_t kind = kConfirmSave) { return AskConfirm(screen, kind); }
  VideoMemory before;
};

TEST_F(AskConfirmTest, AnswersByKeys) {
  struct Case {
    std::vector<uint16_t> keys;
    uint8_t answer;
  };
  // Right and Left each toggle the choice, so two presses return to Yes. Letters y/n answer
  // regardless of the highlight, Esc cancels, and unrelated keys such as 'x', Up and F10 are
  // ignored.
  const Case cases[] = {
      {{key::Enter}, kAnswerYes},
      {{key::Right, key::Enter}, kAnswerNo},
      {{key::Right, key::Right, key::Enter}, kAnswerYes},
      {{key::Left, key::Enter}, kAnswerNo},
      {{key::Left, key::Left, key::Enter}, kAnswerYes},
      {{key::Right, 'y'}, kAnswerYes},
      {{'Y'}, kAnswerYes},
      {{'n'}, kAnswerNo},
      {{key::Right, key::Right, 'N'}, kAnswerNo},
      {{key::Right, key::Esc}, kAnswerCancel},
      {{'x', key::Up, key::F10, key::Enter}, kAnswerYes},
      // Pasted text never answers, whatever its characters.
      {{key::PastedChar('n'), key::PastedChar('N'), key::PastedChar('y'), key::PastedChar('\r'),
        key::PastedChar(0x1B), key::Enter},
       kAnswerYes},
  };
  for (const Case& c : cases) {
    for (uint16_t k : c.keys) console.Key(k);
    // After every answer the box must be gone: no script left over, video, help topic and cursor
    // all as before.
    EXPECT_EQ(Ask(), c.answer) << "first key " << c.keys.front();
    EXPECT_TRUE(console.ScriptEmpty());
    EXPECT_EQ(screen.Video, before);
    EXPECT_EQ(screen.HelpContext, 7);
    EXPECT_EQ(screen.CursorShape, 0x0607);
    EXPECT_TRUE(screen.Popups.empty());
  }
}

TEST_F(AskConfirmTest, DrawsTheBoxWithTheCursorHidden) {
  console.Then([&] {
    // The top border spans columns 20-59. For the 16-character title this is a corner, 11 fill
    // characters, the title, 11 more fill characters and a corner, 40 cells in all.
    EXPECT_EQ(RowText(screen, 10, 20, 59), Cp437("╔") + std::string(11, '\xCD') +
                                               " Save changes ? " + std::string(11, '\xCD') +
                                               Cp437("╗"));
    EXPECT_EQ(RowText(screen, 11, 21, 58), "    Do you want to save changes ?     ");
    EXPECT_TRUE(RowHasAttr(screen, 11, 21, 58, 0x70));
    EXPECT_EQ(RowText(screen, 12, 21, 58), std::string(38, ' '));
    ExpectButtons(kAnswerYes);
    // The cursor is hidden in the screen state and on the console while the box waits.
    EXPECT_EQ(screen.CursorShape, kHiddenCursor);
    EXPECT_EQ(console.LastCursor().Shape, kHiddenCursor);
    EXPECT_EQ(screen.HelpContext, 13);
  });
  console.Key(key::Right).Then([&] { ExpectButtons(kAnswerNo); }).Key(key::Esc);
  EXPECT_EQ(Ask(), kAnswerCancel);
}

TEST_F(AskConfirmTest, KindsChooseTitleMessageAndHelpTopic) {
  struct Case {
    uint8_t kind;
    std::string title, message;
    uint16_t help;
  };
  const Case cases[] = {
      {kConfirmSave, " Save changes ? ", "    Do you want to save changes ?", 13},
      {kConfirmAddUser, " Add user ? ", "      Add one user to userfiles ? ", 59},
      {kConfirmTrashcan, " Confirm ", "      Add this user to trashcan ? ", 61},
      {kConfirmVip, " Confirm ", "      Add this user to VIP.CTL ? ", 64},
  };
  for (const Case& c : cases) {
    uint16_t helpSeen = 0;
    screen.HelpHook = [&] { helpSeen = screen.HelpContext; };
    console.Key(key::F1).Then([&] {
      // The title is centred in the 40-wide border. For " Confirm " (9 characters), start = 20 +
      // 31/2 = 35.
      const int start = 20 + (40 - static_cast<int>(c.title.size())) / 2;
      EXPECT_EQ(RowText(screen, 10, start, start + static_cast<int>(c.title.size()) - 1), c.title);
      EXPECT_EQ(RowText(screen, 11, 21, 20 + static_cast<int>(c.message.size())), c.message);
    });
    console.Key('y');
    EXPECT_EQ(Ask(c.kind), kAnswerYes);
    EXPECT_EQ(helpSeen, c.help);
    // F1 sees the kind's help topic, and the caller's topic 7 is back once the box closes.
    EXPECT_EQ(screen.HelpContext, 7);
  }
}

TEST_F(AskConfirmTest, HelpKeepsTheBoxOpenWithTheSameChoice) {
  int helpCalls = 0;
  screen.HelpHook = [&] {
    ++helpCalls;
    // Help draws over the box; the box redraws its buttons after it.
    OpenPopup(screen, 1, 1, 80, 25, " Help ", 0x70, 0x70);
    ClosePopup(screen);
  };
  console.Key(key::Right).Key(key::F1).Then([&] { ExpectButtons(kAnswerNo); }).Key(key::Enter);
  EXPECT_EQ(Ask(), kAnswerNo);
  EXPECT_EQ(helpCalls, 1);
  EXPECT_EQ(screen.Video, before);
}

TEST_F(AskConfirmTest, HelpWithoutAHookIsIgnored) {
  console.Key(key::F1).Key(key::Enter);
  // With no help hook, F1 is consumed and the box keeps waiting for Enter.
  EXPECT_EQ(Ask(), kAnswerYes);
}

class PressAnyKeyTest : public ScreenTest {
 protected:
  void SetUp() override {
    OpenPopup(screen, 10, 5, 50, 9, " Note ", 0x70, 0x70);
    screen.TextAttr = 0x70;
    // The window is cleared and one line written, so the prompt lands on the window's second line,
    // row 7.
    ClearWindow(screen);
    WriteLine(screen, "Something happened.");
  }
};

TEST_F(PressAnyKeyTest, WritesThePromptAndEndsTheLineAfterAKey) {
  console.Key('q').Key('r');
  PressAnyKey(screen, 0x71);
  EXPECT_EQ(RowText(screen, 7, 11, 36), " Press Any Key to Continue");
  EXPECT_TRUE(RowHasAttr(screen, 7, 11, 36, 0x71));
  // After the key the cursor moves to the start of the next window line, (1,3).
  EXPECT_EQ(WhereX(screen), 1);
  EXPECT_EQ(WhereY(screen), 3);
  EXPECT_EQ(GetKey(screen), 'r');  // only one key was taken
}

TEST_F(PressAnyKeyTest, F1ShowsHelpAndWaitsAgain) {
  int helpCalls = 0;
  screen.HelpHook = [&] { ++helpCalls; };
  screen.HelpContext = 21;
  // Each F1 with a topic calls help and waits again; only the Esc ends the prompt.
  console.Key(key::F1).Key(key::F1).Key(key::Esc);
  PressAnyKey(screen, 0x70);
  EXPECT_EQ(helpCalls, 2);
  EXPECT_TRUE(console.ScriptEmpty());
}

TEST_F(PressAnyKeyTest, F1WithoutAHelpTopicDoesNothing) {
  int helpCalls = 0;
  screen.HelpHook = [&] { ++helpCalls; };
  screen.HelpContext = 0;
  // With topic 0, F1 calls no help yet does not end the wait. An empty script proves the Enter was
  // also consumed.
  console.Key(key::F1).Key(key::Enter);
  PressAnyKey(screen, 0x70);
  EXPECT_EQ(helpCalls, 0);
  EXPECT_TRUE(console.ScriptEmpty());
}

// The idle wait sleeps until the next clock minute, or until a deadline when one comes first;
// without a deadline nothing else wakes it.
TEST_F(GetKeyTest, SleepWakesAtTheDeadlineWhenItComesBeforeTheMinute) {
  struct Case {
    const char* what;
    std::optional<int64_t> wakeInMs;
    int expectedTimeoutMs;
  };
  // A second ahead waits 1000 ms and one already past still waits 1 ms. A deadline after the
  // minute is capped at the same 60000 ms as having no deadline.
  const Case cases[] = {
      {"no deadline", std::nullopt, 60000},
      {"a second ahead", 1000, 1000},
      {"past already", -500, 1},
      {"after the minute", 90000, 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console.Then([] {});
    std::optional<int64_t> wakeAt;
    if (c.wakeInMs) wakeAt = clock.SteadyMs() + *c.wakeInMs;
    SleepUntilEvent(screen, wakeAt);
    EXPECT_EQ(console.LastWaitTimeoutMs(), c.expectedTimeoutMs);
  }
}

}  // namespace
}  // namespace vuvi::test
