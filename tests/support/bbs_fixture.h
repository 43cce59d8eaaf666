#pragma once
// Test fixtures: a temporary BBS directory built from records made in the test, and a headless
// editor (scripted keys, fixed clock) running on it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "data/extra_user_record.h"
#include "data/user_record.h"
#include "editor/session.h"
#include "platform/clock.h"
#include "platform/scripted_console.h"
#include "support/temp_dir.h"

namespace vuvi::test {

// Record n of USERS.BBS and record k of WUSERS.BBS as they are on disk now.
UserRecord UserAt(const TempDir& dir, int n);
ExtraUserRecord ExtraAt(const TempDir& dir, int k);

// A user record with the usual fields filled.
UserRecord MakeUser(const std::string& name, const std::string& city = "Springfield");
// An extra record belonging to user number userIndex with that name.
ExtraUserRecord MakeExtra(const std::string& name, int16_t userIndex);

// The user files of a BBS, built record by record, then written into a directory.
struct BbsFiles {
  std::vector<UserRecord> Users;
  std::vector<ExtraUserRecord> Extras;
  std::optional<size_t> LastReadCount;  // default: one per user

  // Adds a user; with an extra record (appended to Extras and linked both ways) when withExtra.
  int AddUser(const std::string& name, bool withExtra = true,
              const std::string& city = "Springfield");
  void WriteTo(const TempDir& dir) const;
};

// A headless editor on a directory: keys are scripted, the clock stands at 3 Feb 1992 09:05.
struct EditorHarness {
  explicit EditorHarness(const TempDir& dir);

  ScriptedConsole console;
  FixedClock clock{DateTime{1992, 2, 3, 9, 5, 0, 0}};
  Session session{console, clock};
  const TempDir& dir;

  // Runs the editor with WREN = the directory until it ends or the script runs out.
  // Returns the outcome; nullopt when the script ran out first.
  std::optional<RunOutcome> Run(const std::vector<std::string>& args = {});

  // Screen reading (columns and rows from 1) on the virtual screen.
  std::string Text(int column, int row, int length) const;  // CP437 characters
  std::string Row(int row) const { return Text(1, row, 80); }
  uint8_t Attr(int column, int row) const;
  uint8_t Char(int column, int row) const;
};

std::vector<uint8_t> Bytes(const std::string& text);

}  // namespace vuvi::test
