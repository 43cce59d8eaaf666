// vuvivuda export: every user with every field, as JSON (for import) or CSV (for spreadsheets).
#include <fstream>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/record_json.h"
#include "cli/table_output.h"
#include "cli/user_files.h"

namespace vuvi::cli {
namespace {

// Each user's line begins with its separator, "\n" for the first and ",\n" after that, so the
// array never ends in a trailing comma. For example, two users give "[\n{…},\n{…}\n]}".
void WriteJson(std::ostream& out, const UserFiles& files) {
  // One user per line: diffs and line tools stay readable, and import names lines.
  out << "{\"Format\":\"" << kExportFormat << "\",\"Version\":" << kExportVersion << ",\"Users\":[";
  std::string line;
  for (uint32_t n = 0; n < files.Users.size(); ++n) {
    line = n == 0 ? "\n" : ",\n";
    AppendUserJsonText(files, n, line);
    out << line;
  }
  out << "\n]}\n";
}

// The columns are Record, then one User.<name> column per user field, then ExtraRecord, then one
// Extra.<name> column per extra field. Every row therefore has the header's column count.
void WriteCsvExport(std::ostream& out, const UserFiles& files) {
  std::string header = "Record";
  for (const FieldSpan& codec : UserRecordLayout()) header += std::string(",User.") + codec.Name;
  header += ",ExtraRecord";
  for (const FieldSpan& codec : ExtraRecordLayout()) header += std::string(",Extra.") + codec.Name;
  out << header << '\n';
  for (uint32_t n = 0; n < files.Users.size(); ++n) {
    std::string line = std::to_string(n);
    for (const FieldSpan& codec : UserRecordLayout()) {
      line += ',' + CsvField(ValueText(EncodeField(codec, files.Users[n].Bytes)));
    }
    const ExtraUserRecord* extra = ExtraInRange(files, n);
    // A user without an extra record in range gets empty ExtraRecord and Extra.* cells rather than
    // fewer cells.
    line += ',' + (extra ? std::to_string(files.Users[n].ExtraIndex()) : std::string());
    for (const FieldSpan& codec : ExtraRecordLayout()) {
      line += ',' + (extra ? CsvField(ValueText(EncodeField(codec, extra->Bytes))) : std::string());
    }
    out << line << '\n';
  }
}

}  // namespace

int ExportUsers(CliContext& context, const ExportOptions& options) {
  const UserFiles files = ReadUserFiles(context, false);
  WarnUnreachableUsers(context, files);
  std::ofstream file;
  std::ostream* out = &context.Out;
  // An empty name or "-" leaves the output on context.Out.
  if (!options.OutputFile.empty() && options.OutputFile != "-") {
    // Binary mode writes the "\n" line ends unchanged, and trunc replaces any existing file's
    // contents.
    file.open(options.OutputFile, std::ios::binary | std::ios::trunc);
    if (!file) throw CliError(options.OutputFile, "cannot be written", kExitCannotRead);
    // The export is a backup: it holds every field, the passwords too.
    out = &file;
  }
  if (options.Format == "csv") {
    WriteCsvExport(*out, files);
  } else {
    WriteJson(*out, files);
  }
  // Flushing before the state check makes a failure to write buffered output show up here as an
  // error.
  out->flush();
  if (!*out) {
    throw CliError(options.OutputFile.empty() ? "stdout" : options.OutputFile, "write failed",
                   kExitCannotRead);
  }
  return kExitOk;
}

}  // namespace vuvi::cli
