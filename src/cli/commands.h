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
};
int ListUsers(CliContext& context, const ListOptions& options);

struct ShowOptions {
  std::string User;             // record number or name, UTF-8
  std::string Format = "text";  // text, json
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
