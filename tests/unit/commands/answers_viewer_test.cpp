#include "commands/answers_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/scripted_console.h"
#include "screen/keys.h"
#include "support/temp_dir.h"

namespace vuvi {
namespace {

using test::TempDir;

// A clock whose minute moves on at every reading, so that every redraw of the title-line clock
// shows.
class TickingClock : public Clock {
 public:
  DateTime Now() override {
    ++readings;
    return DateTime{1992, 2, 3, 9, readings % 60, 0, 0};
  }
  int64_t SteadyMs() override { return 0; }
  void Pause(int) override {}
  int readings = 0;
};

TEST(AnswersViewerTest, TheClockIsRedrawnBeforeEveryLineOfTheScan) {
  TempDir dir;
  std::string text = "** Other User answered on 01-02-92\r\n";
  for (int k = 0; k < 40; ++k) text += "A: answer " + std::to_string(k) + "\r\n";
  dir.Write("NEWUSER.ASW", {text.begin(), text.end()});

  ScriptedConsole console;
  TickingClock clock;
  Session session{console, clock};
  session.bbs.WorkDir = dir.Path();
  session.store.SystemDir = dir.Path();
  int readingsWhileShown = -1;
  std::string minuteShown;
  console
      .Then([&] {
        readingsWhileShown = clock.readings;
        for (int column = 44; column <= 45; ++column)
          minuteShown += static_cast<char>(session.screen.Video.At(column, 1).Char);
      })
      .Key(key::Enter);
  ShowAnswers(session, "Nobody", "NEWUSER.ASW");

  // The clock moves on at every reading: the 41st reading was the last one drawn, one for each
  // of the 41 lines.
  EXPECT_GE(readingsWhileShown, 41);
  EXPECT_EQ(minuteShown, "41");
}

}  // namespace
}  // namespace vuvi
