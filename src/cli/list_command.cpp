// vuvivuda list: one line per user.
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/list_filter.h"
#include "cli/table_output.h"
#include "cli/text_codec.h"
#include "cli/user_files.h"
#include "platform/cp437.h"

namespace vuvi::cli {
namespace {

// All leaves the switch and returns true; Active and Deleted test only the kDeleted attribute.
bool Selected(const UserRecord& user, ListSelection selection) {
  const bool deleted = user.HasAttrib(attrib::kDeleted);
  switch (selection) {
    case ListSelection::Active:
      return !deleted;
    case ListSelection::Deleted:
      return deleted;
    case ListSelection::All:
      break;
  }
  return true;
}

}  // namespace

// The filter is parsed before the files are read, so a bad --where fails first; JSON, CSV and
// table output all use the same selection.
int ListUsers(CliContext& context, const ListOptions& options) {
  const UserFilter filter = ParseFilter(options.Where);
  const UserFiles files = ReadUserFiles(context, false);
  WarnUnreachableUsers(context, files);
  const auto selected = [&](const UserRecord& user) {
    return Selected(user, options.Selection) && Matches(filter, user);
  };
  if (options.Format == "json") {
    // One user per line inside the array, so that line tools still work on the output.
    context.Out << "[";
    bool first = true;
    for (uint32_t n = 0; n < files.Users.size(); ++n) {
      const UserRecord& user = files.Users[n];
      if (!selected(user)) continue;
      // The alias shows only through a holding link: null in JSON, an empty cell in the table.
      const ExtraUserRecord* extra = LinkedExtra(files, n);
      const std::string lastDate = user.LastDate();
      // A date IsoDate cannot convert becomes null in JSON, while the table shows the stored date
      // as it is.
      const auto iso = IsoDate(lastDate);
      nlohmann::ordered_json line = {
          {"Record", n},
          {"Name", Cp437ToUtf8(user.NameView())},
          {"Alias", extra ? nlohmann::ordered_json(Cp437ToUtf8(extra->AliasView())) : nullptr},
          {"City", Cp437ToUtf8(user.City())},
          {"Security", user.Security()},
          {"LastCall", iso ? nlohmann::ordered_json(*iso) : nullptr},
          {"Deleted", user.HasAttrib(attrib::kDeleted)}};
      if (options.ShowPassword) line["Password"] = Cp437ToUtf8(user.Password());
      // The comma goes before each line after the first, so the array never ends with a trailing
      // comma.
      context.Out << (first ? "\n" : ",\n") << line.dump();
      first = false;
    }
    context.Out << "\n]\n";
    return kExitOk;
  }

  Table table;
  table.Headers = {"Record", "Name", "Alias", "City", "Security", "LastCall", "Deleted"};
  // One entry per header, in the same order: only Name, Alias and City may be narrowed to fit the
  // terminal.
  table.Shrinkable = {false, true, true, true, false, false, false};
  if (options.ShowPassword) {
    table.Headers.push_back("Password");
    table.Shrinkable.push_back(false);
  }
  for (uint32_t n = 0; n < files.Users.size(); ++n) {
    const UserRecord& user = files.Users[n];
    if (!selected(user)) continue;
    const ExtraUserRecord* extra = LinkedExtra(files, n);
    const std::string lastDate = user.LastDate();
    const bool deleted = user.HasAttrib(attrib::kDeleted);
    // The Deleted cell is yes or no in CSV, and "*" or blank in the table.
    table.Rows.push_back(
        {std::to_string(n), user.Name(), extra ? extra->Alias() : "", user.City(),
         std::to_string(user.Security()), IsoDate(lastDate).value_or(lastDate),
         options.Format == "csv" ? (deleted ? "yes" : "no") : (deleted ? "*" : "")});
    if (options.ShowPassword) table.Rows.back().push_back(user.Password());
  }
  if (options.Format == "csv") {
    WriteCsv(context.Out, table);
  } else {
    WriteTable(context.Out, table, context.TerminalWidth);
  }
  return kExitOk;
}

}  // namespace vuvi::cli
