#pragma once
// The subcommands of the command line, each given its parsed options. They return the exit
// code; failures that end them throw CliError.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_context.h"

namespace vuvi::cli {

enum class ListSelection { Active, Deleted, All };

struct ListOptions {
  ListSelection Selection = ListSelection::Active;
  std::string Format = "table";  // table, csv, json
  bool ShowPassword = false;
  std::vector<std::string> Where;  // conditions that must all hold (see list_filter.h)
};
int ListUsers(CliContext& context, const ListOptions& options);

struct ShowOptions {
  std::string User;             // record number or name, UTF-8
  std::string Format = "text";  // text, json
  bool ShowPassword = false;
};
int ShowUser(CliContext& context, const ShowOptions& options);

struct CheckOptions {
  bool Fix = false;
  int VerifySeconds = -1;  // with Fix: read the repairs back after this many seconds; -1 = not
};
int CheckFiles(CliContext& context, const CheckOptions& options);

struct ExportOptions {
  std::string Format = "json";  // json, csv
  std::string OutputFile;       // empty or "-" = stdout
};
int ExportUsers(CliContext& context, const ExportOptions& options);

struct ImportOptions {
  std::string InputFile;  // "-" = stdin
  bool Apply = false;
  int VerifySeconds = -1;  // with Apply: read the writes back after this many seconds; -1 = not
};
int ImportUsers(CliContext& context, const ImportOptions& options);

// The admin subcommands: the user by record number or exact name.
struct AddOptions {
  std::string Name;
  std::string Password;             // empty: the new-user password
  std::vector<std::string> Fields;  // FIELD=VALUE, as set takes them
};
int AddUser(CliContext& context, const AddOptions& options);

struct RenameOptions {
  std::string User, NewName;
};
int RenameUserCommand(CliContext& context, const RenameOptions& options);

struct PasswdOptions {
  std::string User;
  std::string Password;  // empty: a generated one, printed once
};
int SetPassword(CliContext& context, const PasswdOptions& options);

struct DeleteOptions {
  std::string User;
  bool Deleted = true;  // false: undelete
};
int MarkDeleted(CliContext& context, const DeleteOptions& options);

struct SetOptions {
  std::string User;
  std::vector<std::string> Fields;  // FIELD=VALUE
};
int SetFields(CliContext& context, const SetOptions& options);

struct PurgeOptions {
  int InactiveDays = -1;
  int BelowSecurity = -1;  // -1: the new-user level + 1
  bool Apply = false;
};
int PurgeUsers(CliContext& context, const PurgeOptions& options);

}  // namespace vuvi::cli

namespace vuvi::cli {

struct HistoryOptions {
  std::string User;              // record number or name, UTF-8; empty = every entry
  std::string Since;             // YYYY-MM-DD; empty = from the first entry
  std::string Format = "table";  // table, json
};
int ShowHistory(CliContext& context, const HistoryOptions& options);

struct UndoOptions {
  std::vector<uint64_t> Ids;
  bool Apply = false;
  bool Force = false;  // also put back fields changed again since
};
int UndoEntries(CliContext& context, const UndoOptions& options);

struct BackupOptions {
  std::string Dir;  // where the backup directory is made; empty = beside the system directory
  int Keep = 0;     // > 0: remove the oldest backups of this command beyond that many
};
int BackupFiles(CliContext& context, const BackupOptions& options);

}  // namespace vuvi::cli
