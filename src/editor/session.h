#pragma once
// Everything one editor run shares, in parts: the screen and field input, the user store, the
// BBS's system and configuration files, the browse state, the settings and help.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/extra_user_record.h"
#include "data/help_file.h"
#include "data/system_files.h"
#include "data/user_record.h"
#include "data/user_store.h"
#include "editor/write_checks.h"
#include "input/field_input.h"
#include "screen/screen.h"

namespace vuvi {

// A record number that never names a record, so the browse loop loads on its first pass.
constexpr int32_t kNoRecordShown = -1;

// The BBS's own files the editor reads at start-up, and where it finds them.
struct BbsSystem {
  // WorkDir stands for the current directory (CONFIG.BBS, WCONFIG.BBS, the name lists, the
  // sort work file): empty means the process's current directory; otherwise it ends in '/'.
  std::string WorkDir;
  // Where CONFIG.BBS and WCONFIG.BBS are read (--config-dir; ends in '/'); empty = WorkDir.
  std::string ConfigDir;

  SystemInfo SysInfo;
  // SYSINFO.BBS as read at start-up or written last: what the calls command merges against.
  SystemInfo StoredSysInfo;
  MessageInfo MsgInfo;
  MainConfig Config;
  ExtraConfig WConfig;
};

// Where the sysop is: the user on screen (the store holds it once the loop has loaded it),
// the users reachable, the page and the field of edit mode.
struct BrowseState {
  uint16_t RecordCount = 0;
  uint16_t CurrentRecord = 0;
  uint8_t ScreenPage = 1;
  uint8_t CurrentField = 0;
  int32_t LastShown = kNoRecordShown;
  bool QuitRequested = false;
};

// The sysop's settings for this run. The lock wait and the default colours a repair gives an
// extra record are the store's (UserStore::LockWaitMs, UserStore::DefaultColors): it applies
// them itself.
struct EditorSettings {
  // What a user added with F6 starts with (the sysop's setting, else these).
  uint16_t NewUserSecurity = 5;
  int16_t NewUserCredit = 0;
  std::array<uint8_t, 4> NewUserFlags{};
  std::string NewUserPassword = "Tinkerly";
  // Memory the user search may give the sort before it pages to its work file.
  size_t SortMemoryBudget = 300000;
};

// Context help: the help file opened at start-up, usable when Available. The file is looked
// for in the current directory, then in SearchDirs; unset means the program's own places (its
// directory, PATH, ../share/vuvivuda beside it).
struct HelpState {
  HelpFile File;
  bool Available = false;
  std::optional<std::vector<std::string>> SearchDirs;
};

// One editor run: each part below has its own job, and commands take the whole Session.
struct Session {
  Session(Console& console, Clock& clock) : screen(console, clock) {
    store.Pause = [&clock](int ms) { clock.Pause(ms); };
  }

  Screen screen;
  FieldInput input;

  // The user files, the current user and its extra record (with the copies the merges start
  // from), the lock wait and the default colours a repair gives an extra record.
  UserStore store;
  // Writes to be read back while the browse screen is idle.
  WriteChecks Checks;
  // The sysop has been told that the change journal cannot be written (told once a run).
  bool JournalNoticeShown = false;

  BbsSystem bbs;
  BrowseState browse;
  EditorSettings settings;
  HelpState help;
};

// Saves the current user / extra record through the store and tells the sysop what came of
// it: fields both sides changed (the sysop's value was kept), a record locked too long (try
// again or give up), a file or record that is gone or holds another user now (nothing was
// written). After a refusal the page shows what the files hold. True when written.
bool WriteCurrentUser(Session& session);
bool WriteCurrentExtra(Session& session);
// Shows what a store write came to, as WriteCurrentUser does; false when it was refused.
// reloadAfterRefusal: a refused write puts what the files hold back on the page (not for the
// load's own repairs, which the next load tries again).
bool ReportWrite(Session& session, const StoreWrite& write, bool reloadAfterRefusal);
// A popup: user n is no longer in USERS.BBS (the file was cut short).
void ShowMissingUser(Session& session, uint32_t n);
// Before records are appended: each user file is made the one its name points to now (a
// replaced file is reopened). When one is gone, a popup says so and the result is false:
// nothing may be appended.
bool UserFilesInPlace(Session& session);

// Records USERS.BBS holds now.
uint32_t UsersOnDisk(const Session& session);
// A name in the current directory (WorkDir), resolved case-insensitively.
std::string WorkPath(const Session& session, const std::string& name);

}  // namespace vuvi
