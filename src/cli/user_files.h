#pragma once
// The user files of a BBS directory read whole into memory, for the subcommands that look at
// every user; and the read-write handles through which the few that change records write.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "data/extra_user_record.h"
#include "data/merged_write.h"
#include "data/user_record.h"
#include "data/user_store.h"
#include "platform/record_file.h"

namespace vuvi::cli {

struct FileSize {
  bool Exists = false;
  uint64_t Bytes = 0;
  bool Directory = false;  // a directory stands where the file should be
};

struct UserFiles {
  std::string SystemDir;  // absolute, ends in '/'
  std::vector<UserRecord> Users;
  std::vector<ExtraUserRecord> Extras;
  FileSize UsersSize, ExtrasSize, LastReadSize, NameIndexSize;
  // NAMEIDX.BBS whole, when it exists.
  std::vector<uint8_t> NameIndex;
};

// WREN (or the current directory) made absolute, ending in '/'.
std::string SystemDirOf(const CliContext& context);

// Reads USERS.BBS and WUSERS.BBS (only the whole records; record numbers stop at 65,535 as in
// the editor) and the sizes of LASTREAD.BBS and NAMEIDX.BBS. A missing USERS.BBS, a file that
// cannot be read or a directory in place of a file read whole throws CliError with
// kExitCannotRead. Missing companion files read as empty; a directory in place of one that is
// only sized is marked in its FileSize.
UserFiles ReadUserFiles(const CliContext& context, bool withNameIndex);
// For the commands that go through every user: says on stderr when USERS.BBS holds more records
// than record numbers reach, so that a listing that stops at 65,535 users does not stop silently.
void WarnUnreachableUsers(const CliContext& context, const UserFiles& files);

// A refused record write ends the command: nothing more is written (exit code 2).
void ThrowIfRefused(const StoreWrite& write, const std::string& path);

// The user store over the directory's files for the subcommands that write records: USERS.BBS
// and WUSERS.BBS opened for writing as asked (existing files only), journaling as
// context.Actor. A store that writes refuses (CliError) when the change journal cannot be
// written, unless context.NoJournal.
UserStore OpenStore(const UserFiles& files, const CliContext& context, bool users, bool extras);

// Warns on stderr when the store's journal could not be written (the records were).
void WarnJournalFailure(UserStore& store, CliContext& context);

// Opens a user file of the directory for writing records (existing files only).
RecordFile OpenForWriting(const UserFiles& files, const std::string& name, uint32_t recordSize);

// The extra record user n's ExtraIndex names, when it is a record of WUSERS.BBS.
const ExtraUserRecord* ExtraInRange(const UserFiles& files, uint32_t n);
// The same, only when the link holds both ways (what the editor shows for the user).
const ExtraUserRecord* LinkedExtra(const UserFiles& files, uint32_t n);

// The user named by text: a record number, or a name compared with UpperCase rules.
std::optional<uint32_t> FindUser(const UserFiles& files, const std::string& cp437Text);

}  // namespace vuvi::cli
