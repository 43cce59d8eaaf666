#pragma once
// Everything one editor run shares: the screen, the field input state, the open user files,
// the current user and its extra record, the system totals and the configured defaults.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/extra_user_record.h"
#include "data/help_file.h"
#include "data/system_files.h"
#include "data/user_record.h"
#include "editor/write_checks.h"
#include "input/field_input.h"
#include "platform/record_file.h"
#include "screen/screen.h"

namespace vuvi {

// A record number that never names a record, so the browse loop loads on its first pass.
constexpr int32_t kNoRecordShown = -1;

struct Session {
  Session(Console& console, Clock& clock) : screen(console, clock) {}

  Screen screen;
  FieldInput input;

  // Directories: SystemDir is absolute and ends in '/'. WorkDir stands for the current
  // directory (CONFIG.BBS, WCONFIG.BBS, the name lists, the sort work file): empty means the
  // process's current directory; otherwise it ends in '/'.
  std::string SystemDir;
  std::string WorkDir;

  RecordFile UsersFile;     // USERS.BBS
  RecordFile ExtraFile;     // WUSERS.BBS
  RecordFile LastReadFile;  // LASTREAD.BBS

  UserRecord User;
  ExtraUserRecord Extra;
  // The current records as they were when last loaded from or written to the user files; a
  // write merges the sysop's changes against these and what the files hold by then.
  UserRecord StoredUser;
  ExtraUserRecord StoredExtra;
  SystemInfo SysInfo;
  MessageInfo MsgInfo;
  MainConfig Config;
  ExtraConfig WConfig;

  uint16_t RecordCount = 0;
  uint16_t CurrentRecord = 0;
  uint8_t ScreenPage = 1;
  uint8_t CurrentField = 0;

  uint16_t NewUserSecurity = 5;
  int16_t NewUserCredit = 0;
  std::array<uint8_t, 4> NewUserFlags{};
  std::array<uint8_t, 10> DefaultColors = kFallbackDefaultColors;
  // The password a user added with F6 starts with (the sysop's setting, else this default).
  std::string NewUserPassword = "Tinkerly";

  // Browse loop.
  int32_t LastShown = kNoRecordShown;
  bool QuitRequested = false;

  // How long a write waits for another program's lock on the record.
  int LockWaitMs = 2000;

  // Writes to be read back while the browse screen is idle.
  WriteChecks Checks;

  // Memory the user search may give the sort before it pages to its work file.
  size_t SortMemoryBudget = 300000;

  // Context help: the help file opened at start-up, usable when HelpAvailable. The file is
  // looked for in the current directory, then in HelpSearchDirs; unset means the program's own
  // places (its directory, PATH, ../share/vuvivuda beside it).
  HelpFile Help;
  bool HelpAvailable = false;
  std::optional<std::vector<std::string>> HelpSearchDirs;

  bool HasExtra() const { return User.ExtraIndex() != -1; }
};

// Write the current user buffer to record CurrentRecord of USERS.BBS, or the current extra
// buffer to record ExtraIndex of WUSERS.BBS, merged with what the BBS wrote to that record
// since it was loaded: fields the sysop did not change take the file's bytes. The merged
// record is written whole in one write under the record's range lock and becomes the buffer
// and its stored base. A popup tells of fields both sides changed (the sysop's value was
// kept), of a lock that was not given up in time, or of a file or record that is gone (then
// nothing is written and the result is false). A failed write ends with a run-time error.
bool WriteCurrentUser(Session& session);
bool WriteCurrentExtra(Session& session);
// Before records are appended: each user file is made the one its name points to now (a
// replaced file is reopened). When one is gone, a popup says so and the result is false:
// nothing may be appended.
bool UserFilesInPlace(Session& session);

// The current buffers now equal what the user files hold (after a load, a write or an append).
void MarkCurrentStored(Session& session);
// Records USERS.BBS holds now.
uint32_t UsersOnDisk(const Session& session);
// A name in the current directory (WorkDir), resolved case-insensitively.
std::string WorkPath(const Session& session, const std::string& name);

}  // namespace vuvi
