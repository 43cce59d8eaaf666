#pragma once
// Start-up, shutdown and the whole run of the editor.

#include <string>
#include <vector>

#include "editor/session.h"

namespace vuvi {

// Text a run leaves in the shell after the terminal is restored.
struct RunOutcome {
  int ExitCode = 0;
  std::vector<std::string> LeaveLines;  // code page 437
};

// The whole run: start-up, browse loop, shutdown. wren is the value of WREN (may be empty);
// args are the command-line arguments after the options. Ends through ProgramExit and
// RunTimeError are turned into the outcome.
RunOutcome RunEditor(Session& session, const std::string& wren,
                     const std::vector<std::string>& args);

// WREN or the current directory made absolute, '.' and '..' resolved, ending in '/'.
std::string NormalizeDir(const std::string& dir);

// The lines of the screen from row 1 to the last row holding text (trailing blanks removed).
std::vector<std::string> ScreenLines(const Screen& screen);

// Exactly the banner lines written at shutdown.
extern const char* const kShutdownBanner;
extern const char* const kShutdownNotice;

}  // namespace vuvi
