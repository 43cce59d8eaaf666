// vuvivuda import FILE [--apply]: changes users from an (edited) JSON export, read one entry at a
// time. Every entry is checked before anything is written; a refused entry stops the whole
// import.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/commands.h"
#include "cli/import_stream.h"
#include "cli/user_changes.h"
#include "cli/user_files.h"

namespace vuvi::cli {

int ImportUsers(CliContext& context, const ImportOptions& options) {
  const std::string& name = options.InputFile;
  std::ifstream file;
  if (name != "-") {
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) {
      throw CliError(name, "is a directory, not a JSON export", kExitCannotRead);
    }
    file.open(name, std::ios::binary);
    if (!file) throw CliError(name, "cannot be read", kExitCannotRead);
  }
  std::istream& in = name == "-" ? std::cin : file;
  const UserFiles files = ReadUserFiles(context, false);
  ChangePlanner planner(files);
  std::string error;
  const bool parsed = PlanImportStream(in, planner, error);
  if (in.bad()) throw CliError(name, "cannot be read", kExitCannotRead);
  if (!parsed) throw CliError(name, error, kExitFindings);
  return ReportAndWrite(context, files, planner.Plan(), name, options.Apply, options.VerifySeconds);
}

}  // namespace vuvi::cli
