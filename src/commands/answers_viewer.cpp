/*
 * Shows, in a popup, the block of a new-user answer file that belongs to a user. ShowAnswers opens
 * the file through OpenAnswerFile and refuses one larger than kMaxTextFileSize. FindBlock then
 * scans for the first header naming the user and gathers the lines after it, and the file is
 * closed before anything is drawn. ShowUserAnswers passes NEWUSER.ASW, while AskAnswerFile first
 * asks for a file name in a one-line editor. Each path that opens the popup ends by waiting for a
 * key and closing it.
 */
#include "commands/answers_viewer.h"

#include <string>
#include <vector>

#include "input/line_editor.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "screen/help_contexts.h"
#include "screen/keys.h"
#include "screen/pages.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

constexpr uint8_t kPopupAttr = 0x70;
constexpr int kMaxFileNameLength = 79;
constexpr std::string_view kDefaultAnswerFile = "NEWUSER.ASW";

// Both markers may stand anywhere on the line and their order is not checked, so "** JOHN DOE
// answered on ..." counts as a header.
bool IsHeaderLine(std::string_view line) {
  return line.find("** ") != std::string_view::npos &&
         line.find(" answered on ") != std::string_view::npos;
}

// Opens the answer file as named; NEWUSER.ASW is also looked for in the system directory.
bool OpenAnswerFile(const Session& session, const std::string& fileName, TextFileReader& file) {
  if (file.Open(WorkPath(session, fileName))) return true;
  // The fallback applies only when the whole name, upper-cased, equals NEWUSER.ASW: "newuser.asw"
  // qualifies, but a name with a directory in front does not.
  if (UpperCase(fileName) != kDefaultAnswerFile) return false;
  return file.Open(ResolvePath(session.store.SystemDir, "newuser.asw"));
}

// The first block whose header holds upperName: the header and the lines up to the next
// header or the end of the file, at most kAnswerBlockLines of them. Empty when none. The clock
// of the title line is kept current while the file is read.
std::vector<std::string> FindBlock(Screen& screen, TextFileReader& file,
                                   const std::string& upperName) {
  std::vector<std::string> block;
  // The cap ends the read only once a block is being gathered; while no header has matched, the
  // loop may read the whole file.
  while (!file.AtEnd() && block.size() < kAnswerBlockLines) {
    ShowClock(screen);
    std::string line = file.ReadLine();
    if (IsHeaderLine(line)) {
      // A later header ends a block that has started; headers before a match are skipped.
      if (!block.empty()) break;
      // The test is a substring match on the upper-cased line, so the name "ANN" also matches a
      // header holding "JOANNA".
      if (UpperCase(line).find(upperName) != std::string::npos) block.push_back(std::move(line));
    } else if (!block.empty()) {
      block.push_back(std::move(line));
    }
  }
  return block;
}

}  // namespace

void ShowAnswers(Session& session, std::string_view name, const std::string& fileName) {
  Screen& screen = session.screen;
  screen.HelpContext = help::kAnswers;
  OpenTextPopup(screen, 2, 2, 79, 23, " Newuser Questionnaire Answers ", kPopupAttr, kPopupAttr,
                kPopupAttr);
  WriteLine(screen, " Searching user, " + std::string(name) + ", from " + fileName);

  TextFileReader file;
  if (!OpenAnswerFile(session, fileName, file)) {
    WriteLine(screen, " Sorry, " + UpperCase(fileName) + " not found.");
    WriteLine(screen, " Can't Find Questionnaire Answers without Answer File!");
    WriteLine(screen);
    PressAnyKey(screen, kPopupAttr);
    ClosePopup(screen);
    return;
  }
  if (file.Size() > kMaxTextFileSize) {
    WriteLine(screen, " Sorry, " + fileName + " is larger than " + kMaxTextFileSizeText +
                          "; it is not read.");
    WriteLine(screen);
    PressAnyKey(screen, kPopupAttr);
    ClosePopup(screen);
    return;
  }
  const std::vector<std::string> block = FindBlock(screen, file, UpperCase(name));
  // The file is closed before drawing, so nothing below depends on it.
  file.Close();

  if (block.empty()) {
    WriteLine(screen, std::string(name) + " not found in NEWUSER.ASW");
  } else {
    ClearWindow(screen);
    // At most kAnswerLinesShown block lines are shown, and a blank line follows the header.
    for (size_t k = 0; k < block.size() && k < kAnswerLinesShown; ++k) {
      WriteLine(screen, " " + block[k]);
      if (k == 0) WriteLine(screen);
    }
  }
  WriteLine(screen);
  PressAnyKey(screen, kPopupAttr);
  ClosePopup(screen);
}

void ShowUserAnswers(Session& session) {
  ShowAnswers(session, session.store.User.NameView(), std::string(kDefaultAnswerFile));
}

void AskAnswerFile(Session& session) {
  Screen& screen = session.screen;
  OpenTextPopup(screen, 5, 3, 75, 6, " .ASW file name ", 0x71, kPopupAttr, kPopupAttr);
  WriteText(screen, "Enter *.ASW file path and name : ");
  std::string fileName;
  {
    // ScopedSetting gives the edit line the popup colour only until the block ends, then restores
    // the previous EditAttr.
    const ScopedSetting<uint8_t> popupColour(session.input.EditAttr, kPopupAttr);
    fileName = EditLine(screen, session.input, 34, 1, kMaxFileNameLength, 35, 0x00, "");
  }
  ClosePopup(screen);
  // Esc or an empty name closes the prompt and shows nothing.
  if (session.input.EditExit == kExitEsc || fileName.empty()) return;
  ShowAnswers(session, session.store.User.NameView(), fileName);
}

}  // namespace vuvi
