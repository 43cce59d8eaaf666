/*
 * Runs the editor from start to end. StartUp prepares everything in a fixed order: the screen
 * modules first, then the system directory from WREN, which every later file path is resolved
 * against. It then reads the system and configuration files, checks the access password, opens the
 * three user files and the journal, and shows the first page and the record count. BrowseLoop then
 * runs until a quit is requested, and Shutdown writes the banner. RunEditor turns a ProgramExit or
 * RunTimeError thrown anywhere in these steps into an exit code and the lines left in the shell.
 */
#include "app/startup.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/access_password.h"
#include "app/browse_commands.h"
#include "app/browse_loop.h"
#include "commands/edit_mode.h"
#include "commands/new_user.h"
#include "data/system_files.h"
#include "help/open_help.h"
#include "help/show_help.h"
#include "input/field_input.h"
#include "input/value_format.h"
#include "platform/errors.h"
#include "platform/file_holders.h"
#include "platform/version.h"
#include "screen/keys.h"
#include "screen/output.h"
#include "screen/pages.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {

const char* const kShutdownBanner = "Wrenlink User File Editor Version " VUVI_VERSION " ";
const char* const kShutdownNotice = "(c) 2026 the VUVIVUDA developers. Made for Wrenlink sysops.";

// An empty dir stands for the current directory, and a relative one is joined to it. From /home/x,
// "bbs/../wren" becomes "/home/x/wren/", and "/srv/bbs/" keeps its single trailing slash after
// lexically_normal.
std::string NormalizeDir(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::path path = dir.empty() ? fs::current_path(ignored) : fs::path(dir);
  if (path.is_relative()) path = fs::current_path(ignored) / path;
  std::string text = path.lexically_normal().string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

// Screen cells are addressed from 1 by column, then row. A NUL cell reads as a space. On a line of
// only spaces, find_last_not_of gives npos, and npos + 1 wraps to 0, so erase empties the line and
// it can then be dropped as trailing.
std::vector<std::string> ScreenLines(const Screen& screen) {
  std::vector<std::string> lines;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line;
    for (int column = 1; column <= kScreenColumns; ++column) {
      uint8_t c = screen.Video.At(column, row).Char;
      line += static_cast<char>(c == 0 ? ' ' : c);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

namespace {

// Popups are cleared before InitScreen so that no popup from an earlier run stays on the stack.
// The key bars are installed only after the screen is set up.
void StartModules(Session& session) {
  Screen& screen = session.screen;
  screen.Popups.clear();
  InitScreen(screen);
  InitFieldInput(screen);
  InstallBrowseKeyBars(screen);
}

// When the main config cannot be read, new users get security 5, no credit and no flags. WConfig
// is reset first, so a failed read leaves defaults behind, and StartUp later reads the access
// password from it.
void ReadConfiguration(Session& session) {
  const std::string& configDir =
      session.bbs.ConfigDir.empty() ? session.bbs.WorkDir : session.bbs.ConfigDir;
  if (ReadMainConfig(configDir, session.bbs.Config)) {
    session.settings.NewUserSecurity = session.bbs.Config.NewUserSecurity();
    session.settings.NewUserCredit = session.bbs.Config.NewUserCredit();
    session.settings.NewUserFlags = session.bbs.Config.NewUserFlags();
  } else {
    session.settings.NewUserSecurity = 5;
    session.settings.NewUserCredit = 0;
    session.settings.NewUserFlags = {0, 0, 0, 0};
  }
  session.bbs.WConfig = ExtraConfig{};
  if (ReadExtraConfig(configDir, session.bbs.WConfig)) {
    session.store.DefaultColors = session.bbs.WConfig.DefaultColors();
  } else {
    session.store.DefaultColors = kFallbackDefaultColors;
  }
}

// Opens a user file, creating it empty when there is none; ends the program with the message
// and, on the next line, the file's full path and the system's reason when neither works.
void OpenUserFile(Session& session, RecordFile& file, const std::string& name, uint32_t size) {
  // SystemDir must already be set by StartUp, since the path is built from it.
  const std::string path = ResolvePath(session.store.SystemDir, name);
  if (file.Open(path, size)) return;
  int reason = file.LastError();
  // Only a missing file is created, and never truncated: a file that exists but failed to
  // open (a disk error, no free descriptor) still holds the users.
  if (reason == ENOENT) {
    if (file.OpenOrCreate(path, size)) return;
    // When creating the file also fails, its own error replaces the open's, so the message gives
    // the reason the creation failed.
    reason = file.LastError();
  }
  WriteLine(session.screen, "Error! Can't create new " + name + ".");
  WriteLine(session.screen, path + ": " + std::strerror(reason));
  throw ProgramExit{0};
}

// Runs the reading of the system and configuration files. One that is no regular file (a pipe
// would hold the start-up until someone writes to it) ends the program with a message naming
// it; the exit code is the run-time error number of a file that may not be opened.
template <typename Read>
void ReadSystemFiles(Session& session, Read read) {
  // Only NotRegularFileError is caught here. A RunTimeError thrown by the readers passes on to
  // RunEditor, which reports it as a run-time error line.
  try {
    read();
  } catch (const NotRegularFileError& error) {
    WriteLine(session.screen, "Error! " + error.File + " is not a regular file; it is not read.");
    throw ProgramExit{error.Code};
  }
}

// Once at start-up: which other programs have USERS.BBS or WUSERS.BBS open, and what that
// means for saves. Nothing when none does or when the system does not tell.
void ShowFileHolders(Session& session) {
  const std::vector<FileHolder> holders =
      FindFileHolders({session.store.UsersFile.Path(), session.store.ExtraFile.Path()});
  if (holders.empty()) return;
  std::vector<std::string> lines = {
      "USERS.BBS or WUSERS.BBS is open in:", "  " + DescribeHolders(holders).substr(0, 62), ""};
  const bool dosBox =
      std::any_of(holders.begin(), holders.end(), [](const FileHolder& h) { return h.IsDosBox; });
  if (dosBox) {
    lines.insert(lines.end(), {"DOSBox passes no record locks on to this system and holds a DOS",
                               "program's writes back: a BBS in it may write its older copy of a",
                               "record over your save. Edit while the BBS is idle or down, or",
                               "check each save: every save is read back after a second and",
                               "again after five, and you are told when it was undone."});
  } else {
    lines.insert(lines.end(), {"Saves are merged field by field with what the BBS writes,",
                               "under record locks; each save is read back to check it."});
  }
  Screen& screen = session.screen;
  constexpr uint8_t kAttr = 0x70;
  // Without DOSBox there are 5 lines, so rows is 6 and the popup spans rows 7 to 14. The same 0x70
  // attribute is used for the frame, the text and the key prompt.
  const int rows = static_cast<int>(lines.size()) + 1;
  OpenTextPopup(screen, 5, 7, 76, 8 + rows, " Other programs ", kAttr, kAttr, kAttr);
  for (const std::string& line : lines) WriteLine(screen, line);
  PressAnyKey(screen, kAttr);
  ClosePopup(screen);
}

// The first argument, when it is a record number from 1 to the last record.
uint16_t StartRecord(const std::vector<std::string>& args, uint16_t recordCount) {
  // Any missing, non-numeric or out-of-range argument starts on record 0. With 40 records, "12"
  // gives 12, while "40" and "0" both give 0, because the last record is 39.
  if (args.empty()) return 0;
  std::optional<int32_t> n = ReadNumber(args.front());
  if (!n || *n < 1 || *n >= recordCount) return 0;
  return static_cast<uint16_t>(*n);
}

void StartUp(Session& session, const std::string& wren, const std::vector<std::string>& args) {
  Screen& screen = session.screen;
  StartModules(session);

  session.store.SystemDir = NormalizeDir(wren);
  screen.HelpHook = [&session] { ShowHelp(session); };
  screen.IdleHook = [&screen] { ShowClock(screen); };

  session.bbs.SysInfo = SystemInfo{};
  session.bbs.MsgInfo = MessageInfo{};
  ReadSystemFiles(session, [&session] {
    ReadSystemInfo(session.store.SystemDir, session.bbs.SysInfo);
    ReadMessageInfo(session.store.SystemDir, session.bbs.MsgInfo);
  });
  // Keeps a copy of the system info exactly as it was read from disk.
  session.bbs.StoredSysInfo = session.bbs.SysInfo;
  OpenHelpFile(session);

  screen.LastKeyBar = 0;
  ReadSystemFiles(session, [&session] { ReadConfiguration(session); });

  // The password prompt runs only when WUSERS' configuration holds a password. PasswordMode is set
  // only for the length of the check.
  if (!session.bbs.WConfig.AccessPassword().empty()) {
    screen.PasswordMode = true;
    ResetWindow(screen);
    ClearWindow(screen);
    CheckAccessPassword(session);
    screen.PasswordMode = false;
  }

  // If any of the three files cannot be opened or created, the program ends before a journal is
  // made.
  OpenUserFile(session, session.store.UsersFile, "USERS.BBS", UserRecord::kSize);
  OpenUserFile(session, session.store.ExtraFile, "WUSERS.BBS", ExtraUserRecord::kSize);
  OpenUserFile(session, session.store.LastReadFile, "LASTREAD.BBS", LastReadRecord::kSize);
  session.store.Journal = JournalFor(session.store.SystemDir, session.store.UsersFile.Path());
  // The clock lambda owns its own IsoTimeTexts and is mutable, so that object lives on across the
  // journal's calls. It reads the screen's clock by reference.
  session.store.Journal.Now = [&clock = screen.clock, times = IsoTimeTexts{}]() mutable {
    return times.Of(clock.Now());
  };

  const uint32_t onDisk = UsersOnDisk(session);
  session.browse.ScreenPage = 1;
  ShowPage(screen, 1, onDisk);
  ShowKeyBar(screen, kKeyBarBrowse);

  // Record numbers are 16-bit: a larger file is shown up to its 65,535th record.
  session.browse.RecordCount = static_cast<uint16_t>(onDisk > 0xFFFF ? 0xFFFF : onDisk);
  WriteAt(screen, 17, 1, 0x0F, IntToStr(session.browse.RecordCount));

  session.browse.CurrentRecord = StartRecord(args, session.browse.RecordCount);
  // Because no record counts as shown yet, the first pass of BrowseLoop loads and shows the
  // current record.
  session.browse.LastShown = kNoRecordShown;
  ShowClock(screen);
  ShowFileHolders(session);

  session.store.Actor = "first user at start-up";
  // With an empty USERS.BBS, the sysop is offered a first user. The count is checked again
  // afterwards, because the add may be refused or the edit left with nothing saved, and the
  // program then ends with code 1.
  if (session.browse.RecordCount == 0) {
    if (AddNewUser(session)) EditRecord(session);
    if (session.browse.RecordCount == 0) {
      ResetWindow(screen);
      screen.TextAttr = 0x07;
      ClearWindow(screen);
      WriteAt(screen, 1, 1, 0x07, "User files not found !");
      GotoXY(screen, 1, 2);
      throw ProgramExit{1};
    }
  }
}

// The banner and notice are written in 0x0D on a screen cleared in 0x0E. RunEditor then keeps them
// through ScreenLines as the text left in the shell.
void Shutdown(Session& session) {
  Screen& screen = session.screen;
  ResetWindow(screen);
  screen.TextAttr = 0x0E;
  ClearWindow(screen);
  WriteAt(screen, 1, 1, 0x0D, kShutdownBanner);
  WriteAt(screen, 1, 2, 0x0D, kShutdownNotice);
  GotoXY(screen, 1, 3);
  SetCursorShape(screen, screen.NormalCursor);
}

}  // namespace

RunOutcome RunEditor(Session& session, const std::string& wren,
                     const std::vector<std::string>& args) {
  RunOutcome outcome;
  try {
    StartUp(session, wren, args);
    BrowseLoop(session);
    Shutdown(session);
    outcome.ExitCode = 0;
  } catch (const ProgramExit& exit) {
    // A ProgramExit still leaves the screen's lines, so a message written just before the throw
    // reaches the shell.
    outcome.ExitCode = exit.Code;
  } catch (const RunTimeError& error) {
    // A run-time error returns early with one line of its own in place of the screen's text.
    outcome.ExitCode = error.Code;
    outcome.LeaveLines = {"VUVIVUDA: run-time error " + std::to_string(error.Code) + " during " +
                          error.Operation + " of " + error.File};
    session.screen.Present();
    return outcome;
  }
  outcome.LeaveLines = ScreenLines(session.screen);
  session.screen.Present();
  return outcome;
}

}  // namespace vuvi
