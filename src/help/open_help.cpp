/*
 * Looks for the help file in the working directory, then in the given or default search
 * directories, and loads the first copy that exists; when none loads, it marks help as unavailable
 * and shows the reason for one second.
 */
#include "help/open_help.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "data/help_file.h"
#include "platform/errors.h"
#include "platform/record_file.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {

namespace {

std::string AsDir(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string ProgramDir() {
  std::error_code ignored;
  // The program's directory comes from the /proc/self/exe link; when that cannot be read, no
  // program directory is used.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
  if (exe.empty()) return {};
  return AsDir(exe.parent_path().string());
}

}  // namespace

std::vector<std::string> DefaultHelpDirs() {
  std::vector<std::string> dirs;
  const std::string program = ProgramDir();
  if (!program.empty()) dirs.push_back(program);
  if (const char* path = std::getenv("PATH")) {
    const std::string list = path;
    size_t start = 0;
    // Using <= lets the text after the last colon count too; "/bin::/usr/bin:" gives "/bin/" and
    // "/usr/bin/", the empty entries skipped.
    while (start <= list.size()) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      // An empty entry means the current directory, which is looked at first anyway.
      if (end > start) dirs.push_back(AsDir(list.substr(start, end - start)));
      start = end + 1;
    }
  }
  if (!program.empty()) dirs.push_back(program + "../share/vuvivuda/");
  return dirs;
}

std::string HelpOpenErrorText(int result) {
  switch (result) {
    case kHelpNotFound:
      return "  Help file VUVIVUDA.HLP not found";
    case kHelpUnexpectedEnd:
      return "  Unexpected end of file reading VUVIVUDA.HLP";
    case kHelpInvalidFormat:
      return "  Help file has invalid format";
    case kHelpNoMemory:
      return "  Insufficient heap space available";
    default:
      return "  Help initialization error " + std::to_string(result);
  }
}

void OpenHelpFile(Session& session) {
  session.help.Available = true;
  session.help.File = HelpFile{};
  std::vector<std::string> dirs{session.bbs.WorkDir};
  const std::vector<std::string> more =
      session.help.SearchDirs ? *session.help.SearchDirs : DefaultHelpDirs();
  dirs.insert(dirs.end(), more.begin(), more.end());

  int result = kHelpNotFound;
  for (const std::string& dir : dirs) {
    result = LoadHelpFile(ResolvePath(AsDir(dir), kHelpFileName), session.help.File);
    // A directory that is missing or holds no such file: look on.
    if (result != kErrFileNotFound && result != kErrPathNotFound) break;
    // Resetting here makes a search that finds nothing report kHelpNotFound rather than a
    // file-system code; any other result, such as a file that is found but damaged, ended the loop
    // above and is reported as it is.
    result = kHelpNotFound;
  }
  if (result == kHelpOk) return;

  // The file is emptied again so a failed load leaves nothing of it in the session.
  session.help.Available = false;
  session.help.File = HelpFile{};
  Screen& screen = session.screen;
  OpenTextPopup(screen, 15, 6, 65, 9, " Error! ", 0x4E, 0x4F, 0x4E);
  WriteLine(screen, HelpOpenErrorText(result));
  WriteText(screen, "  Helps are not available");
  Delay(screen, 1000);
  ClosePopup(screen);
}

}  // namespace vuvi
