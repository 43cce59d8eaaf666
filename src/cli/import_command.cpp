// vuvivuda import FILE [--apply]: changes users from an (edited) JSON export. Every entry is
// checked before anything is written; a refused entry stops the whole import.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "cli/commands.h"
#include "cli/located_json.h"
#include "cli/record_json.h"
#include "cli/user_changes.h"
#include "cli/user_files.h"

namespace vuvi::cli {
namespace {

using Json = nlohmann::ordered_json;

std::string ReadInput(const std::string& name) {
  if (name == "-") {
    return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  }
  std::error_code error;
  if (std::filesystem::is_directory(name, error)) {
    throw CliError(name, "is a directory, not a JSON export", kExitCannotRead);
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) throw CliError(name, "cannot be read", kExitCannotRead);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw CliError(name, "cannot be read", kExitCannotRead);
  return text;
}

void PlanDocument(const LocatedJson& doc, ChangePlanner& planner) {
  const Json& root = doc.Value;
  if (!root.is_object()) return planner.Refuse(0, "expects an object with \"Users\"");
  for (const auto& [key, value] : root.items()) {
    if (key == "Format") {
      if (value != kExportFormat) planner.Refuse(doc.LineOf("/Format"), "not a vuvivuda export");
    } else if (key == "Version") {
      if (value != kExportVersion) {
        planner.Refuse(doc.LineOf("/Version"), "version " + value.dump() + " is unknown");
      }
    } else if (key != "Users") {
      planner.Refuse(doc.LineOf("/" + key), "unknown field \"" + key + "\"");
    }
  }
  if (!root.contains("Users") || !root["Users"].is_array()) {
    return planner.Refuse(0, "expects a list \"Users\"");
  }
  size_t i = 0;
  for (const Json& entry : root["Users"]) {
    const std::string at = "/Users/" + std::to_string(i++);
    const ChangePlanner::LineOf lineOf = [&doc, &at](const std::string& pointer) {
      const int line = doc.LineOf(at + pointer);
      return line > 0 ? line : doc.LineOf(at);
    };
    planner.AddEntry(entry, lineOf, false);
  }
}

}  // namespace

int ImportUsers(CliContext& context, const ImportOptions& options) {
  const std::string text = ReadInput(options.InputFile);
  LocatedJson doc;
  std::string error;
  if (!ParseLocatedJson(text, doc, error)) {
    throw CliError(options.InputFile, error, kExitFindings);
  }
  const UserFiles files = ReadUserFiles(context, false);
  ChangePlanner planner(files);
  PlanDocument(doc, planner);
  return ReportAndWrite(context, files, planner.Plan(), options.InputFile, options.Apply,
                        options.VerifySeconds);
}

}  // namespace vuvi::cli
