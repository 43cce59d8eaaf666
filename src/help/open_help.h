#pragma once
// Start-up of context help: finds and opens the help file VUVIVUDA.HLP.

#include <string>
#include <vector>

#include "editor/session.h"

namespace vuvi {

inline constexpr const char* kHelpFileName = "VUVIVUDA.HLP";

// Where the help file is looked for after the current directory: the program's own directory,
// each directory of PATH, then ../share/vuvivuda/ beside the program (an installed copy). Each
// ends in '/'.
std::vector<std::string> DefaultHelpDirs();

// Opens the help file into session.help.File: the current directory (WorkDir) first, then
// session.help.SearchDirs (DefaultHelpDirs when unset). The first file found is the one used.
// Sets help.Available; when the file cannot be used, says why in a popup for one second.
void OpenHelpFile(Session& session);

// The line of the start-up popup for an open result other than 0.
std::string HelpOpenErrorText(int result);

}  // namespace vuvi
