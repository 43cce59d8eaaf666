#pragma once
// The user files of one BBS directory and the user being worked on, without a screen: the one
// place that loads a user (with the link repair), saves the user and its extra record through
// the merged write, appends new records and keeps the stored copies the merges start from.
// The editor and the command line both change users through it; the front end turns its
// reports into popups or messages.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/change_journal.h"
#include "data/extra_user_record.h"
#include "data/link_check.h"
#include "data/merged_write.h"
#include "data/user_record.h"
#include "platform/record_file.h"

namespace vuvi {

// Record numbers are 16-bit: users beyond the 65,535th cannot be reached.
constexpr uint32_t kMaxUsers = 0xFFFF;

// One record write and how it went.
struct StoreWrite {
  const char* FileName = "";    // "USERS.BBS", "WUSERS.BBS"
  const char* RecordName = "";  // "user", "extra record"
  uint32_t Record = 0;
  MergedWrite Write;
  bool Written() const { return Write.Written(); }
};

// What a load found and did.
struct LoadReport {
  enum class Failure { None, UserMissing, UsersUnreadable, ExtrasUnreadable };
  Failure Problem = Failure::None;
  LinkPlan Link;
  // The writes the repair made (relink, link removed, colours set), in order.
  std::vector<StoreWrite> Writes;
  bool Ok() const { return Problem == Failure::None; }
};

enum class AppendOutcome { Added, FilesGone, Full, DiskFull };

struct UserStore {
  std::string SystemDir;    // absolute, ends in '/'
  RecordFile UsersFile;     // USERS.BBS
  RecordFile ExtraFile;     // WUSERS.BBS
  RecordFile LastReadFile;  // LASTREAD.BBS

  // The current user and its extra record (all zero when it has none), as the front end
  // changes them.
  UserRecord User;
  ExtraUserRecord Extra;

  int LockWaitMs = 2000;
  std::array<uint8_t, ExtraUserRecord::kColorCount> DefaultColors{};
  // How a link to the record just past the end of WUSERS.BBS waits for the BBS to finish
  // appending it before the link counts as broken (the front end's clock).
  std::function<void(int ms)> Pause;
  int AppendWaitMs = 500;

  // Every write that changes a byte is journaled here (when a journal is kept), with Actor
  // naming what wrote: the key or command of the editor, the command line's subcommand.
  ChangeJournal Journal;
  std::string Actor;
  // Why the latest journal append failed, until the front end takes it. A failed append never
  // undoes or fails the record write it describes.
  std::optional<std::string> JournalFailure;
  // Journals a write of record n of file (before empty: appended). Used by the store's own
  // writes and by writers of other journaled files (SYSINFO.BBS).
  void JournalWrite(const char* file, uint32_t n, std::span<const uint8_t> before,
                    std::span<const uint8_t> after);

  uint16_t Number() const { return number_; }
  bool HasExtra() const { return User.ExtraIndex() != UserRecord::kNoExtra; }
  const UserRecord& StoredUser() const { return stored_user_; }
  const ExtraUserRecord& StoredExtra() const { return stored_extra_; }

  // Records USERS.BBS holds now, and the users that can be reached (at most kMaxUsers).
  uint32_t UsersOnDisk() const { return UsersFile.Count(); }
  uint16_t ReachableUsers() const;

  // Loads user n with its extra record and carries out the link plan; beforeRepair runs once
  // before a broken link is looked for.
  LoadReport Load(uint16_t n, const std::function<void()>& beforeRepair = {});
  // Writes the current user / extra record merged with what the BBS wrote meanwhile. After a
  // refusal the buffers keep the unsaved values; ReloadAfterRefusal shows what is stored.
  StoreWrite SaveUser();
  StoreWrite SaveExtra();
  // Writes record n of USERS.BBS (users) or WUSERS.BBS, not the current user's buffers: mine
  // merged against base, with the same identity check and lock; both end as stored.
  StoreWrite WriteRecord(bool users, uint32_t n, std::span<uint8_t> mine, std::span<uint8_t> base);
  // The name of a user file that is gone from its place (a replaced one is followed), or
  // nothing when all three are in place.
  std::optional<std::string> MissingFile();

  // Appends user and extra as a new user (their link fields are set here) and a last-read
  // record when LASTREAD.BBS is in step; makes it the current user. The extra and last-read
  // records go first and the user record last, and what was appended is cut away again when
  // a later append fails (then RunTimeError is thrown), so the counts stay in step.
  AppendOutcome AppendUser(const UserRecord& user, const ExtraUserRecord& extra);
  // Appends extra as the current user's new extra record and links the user to it.
  AppendOutcome AppendExtra(const ExtraUserRecord& extra, StoreWrite& userWrite);

 private:
  void MarkStored();

  uint16_t number_ = 0;
  UserRecord stored_user_;
  ExtraUserRecord stored_extra_;
};

// Identity checks for the merged write: the record on disk still is the one that was read.
bool SameUserRecord(std::span<const uint8_t> onDisk, std::span<const uint8_t> base);
bool SameExtraRecord(std::span<const uint8_t> onDisk, std::span<const uint8_t> base);

}  // namespace vuvi
