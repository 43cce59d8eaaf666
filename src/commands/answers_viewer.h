#pragma once
// F3 and Shift-F5: the current user's answers to the new-user questionnaire, read from
// NEWUSER.ASW or from an answer file the sysop names.

#include <string>
#include <string_view>

#include "editor/session.h"

namespace vuvi {

// The lines a block of answers is held in; the lines past them are skipped.
constexpr size_t kAnswerBlockLines = 50;
// The lines of a block shown, header included.
constexpr size_t kAnswerLinesShown = 16;

// Shows, in a popup, the first block of fileName whose header line ("** ... answered on ...")
// holds the name in any letter case. fileName is tried as given (in the current directory when
// it names none); NEWUSER.ASW in any letter case is also looked for in the system directory.
void ShowAnswers(Session& session, std::string_view name, const std::string& fileName);

// F3: the current user's answers in NEWUSER.ASW.
void ShowUserAnswers(Session& session);

// Shift-F5: asks for an answer file's name and shows the current user's answers from it.
void AskAnswerFile(Session& session);

}  // namespace vuvi
