// The questionnaire answer-file reader and viewer: a random NEWUSER.ASW and a random name. It
// never fails or waits for more than its one key, closes its popup, and leaves the file as it
// was.

#include <algorithm>
#include <string>

#include "commands/answers_viewer.h"
#include "editor/session.h"
#include "fuzz_support.h"
#include "input/field_input.h"
#include "platform/clock.h"
#include "platform/scripted_console.h"
#include "screen/output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvi;
  using namespace vuvi::fuzz;
  FuzzInput in(data, size);
  const uint8_t options = in.Byte();
  const auto nameBytes = in.Chunk(UserRecord::kNameCapacity);
  const std::string name(nameBytes.begin(), nameBytes.end());
  const auto answers = in.Rest();

  const test::TempDir& dir = FreshScratchDir();
  // The file is looked for in the current directory and, in any letter case, in the system
  // directory.
  WriteFile(dir, (options & 1) ? "newuser.asw" : "NEWUSER.ASW", answers);

  ScriptedConsole console;
  FixedClock clock{DateTime{1992, 2, 3, 9, 5, 0, 0}};
  Session session(console, clock);
  InitScreen(session.screen);
  InitFieldInput(session.screen);
  session.store.SystemDir = dir.Path();
  session.bbs.WorkDir = (options & 2) ? dir.Path() + "elsewhere/" : dir.Path();

  console.Key(' ');
  try {
    ShowAnswers(session, name, "NEWUSER.ASW");
  } catch (const ScriptExhausted&) {
    FUZZ_CHECK(false);  // the viewer waits for one key only
  }
  FUZZ_CHECK(console.ScriptEmpty());
  FUZZ_CHECK(session.screen.Popups.empty());
  FUZZ_CHECK(ReadFile(dir, (options & 1) ? "newuser.asw" : "NEWUSER.ASW") == answers);
  return 0;
}
