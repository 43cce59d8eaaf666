// vuvivuda history: the change journal's entries, newest first, for one user or all.

#include <algorithm>

#include "cli/commands.h"
#include "cli/table_output.h"
#include "cli/text_codec.h"
#include "cli/user_files.h"
#include "data/change_journal.h"
#include "data/field_values.h"
#include "platform/record_file.h"
#include "platform/shared_log.h"
#include "platform/text.h"

namespace vuvi::cli {
namespace {

using Json = nlohmann::ordered_json;

// Each change reads "Field: old -> new", and the changes are joined with "; ". A change with a
// null old value shows "(new)" in place of the old value.
std::string ChangesText(const JournalEntry& entry) {
  std::string text;
  for (const JournalChange& change : entry.Changes) {
    if (!text.empty()) text += "; ";
    text += change.Field + ": " + (change.Old.is_null() ? "(new)" : FieldValueText(change.Old)) +
            " -> " + FieldValueText(change.New);
  }
  return text;
}

// Old and new stay JSON values here rather than the one-line texts the table uses.
Json EntryJson(const JournalEntry& entry) {
  Json changes = Json::array();
  for (const JournalChange& change : entry.Changes) {
    changes.push_back({{"field", change.Field}, {"old", change.Old}, {"new", change.New}});
  }
  return {{"id", entry.Id},     {"time", entry.Time}, {"who", entry.Who},
          {"by", entry.Actor},  {"file", entry.File}, {"record", entry.Record},
          {"user", entry.User}, {"changes", changes}};
}

// Which entries belong to the user asked for: its records of USERS.BBS and of WUSERS.BBS (as
// linked now), and entries under its name.
struct UserFilter {
  // Number is the record number in USERS.BBS, and it is empty when the user was not found by any
  // number.
  std::optional<uint32_t> Number;
  // Extra is the linked WUSERS.BBS record, or -1 when there is none.
  int32_t Extra = -1;
  std::string Name;  // code page 437, upper case; "" = by number only

  bool Matches(const JournalEntry& entry) const {
    if (Number && entry.File == "USERS.BBS" && entry.Record == *Number) return true;
    if (Extra >= 0 && entry.File == "WUSERS.BBS" && entry.Record == static_cast<uint32_t>(Extra)) {
      return true;
    }
    // SYSINFO.BBS entries are never matched by name. An entry's user that cannot be converted to
    // code page 437 does not match either.
    if (Name.empty() || entry.File == "SYSINFO.BBS") return false;
    std::string why;
    const auto name = Utf8ToCp437(entry.User, why);
    // Both sides are compared in upper case, so the name match ignores case.
    return name && UpperCase(*name) == Name;
  }
};

}  // namespace

int ShowHistory(CliContext& context, const HistoryOptions& options) {
  const std::string dir = SystemDirOf(context);
  const std::string path = ResolvePath(dir, kJournalName);
  JournalContents journal = ReadJournal(path);
  if (journal.Error != 0) {
    throw CliError(path, "cannot be read: " + ErrnoText(journal.Error), kExitCannotRead);
  }
  // Lines that are no whole entry only produce a warning, and the entries that could be read are
  // still shown.
  if (journal.BadLines > 0) {
    context.Err << "vuvivuda: " << path << ": " << journal.BadLines
                << " line(s) that are no whole entry were skipped\n";
  }
  std::optional<UserFilter> filter;
  if (!options.User.empty()) {
    std::string why;
    // The user argument is converted to code page 437 first, and a character it cannot hold ends
    // the command with kExitCannotRead.
    const auto text = Utf8ToCp437(options.User, why);
    if (!text) throw CliError(options.User, why, kExitCannotRead);
    const UserFiles files = ReadUserFiles(context, false);
    filter = UserFilter{};
    filter->Number = FindUser(files, *text);
    const bool digits = text->find_first_not_of("0123456789") == std::string::npos;
    // A user number past the end still finds the entries of the records it once named.
    if (digits && !filter->Number && text->size() <= 9) {
      filter->Number = static_cast<uint32_t>(std::stoul(*text));
    }
    // All-digit text matches only by record number, never by name.
    if (!digits) filter->Name = UpperCase(*text);
    // The extra record is only known when the user is in range and linked to it now.
    if (filter->Number && *filter->Number < files.Users.size()) {
      if (LinkedExtra(files, *filter->Number) != nullptr) {
        filter->Extra = files.Users[*filter->Number].ExtraIndex();
      }
    }
  }
  // Times are ISO texts: the date is compared as text.
  std::vector<const JournalEntry*> shown;
  // Walking the entries in reverse puts the newest first.
  for (auto entry = journal.Entries.rbegin(); entry != journal.Entries.rend(); ++entry) {
    if (filter && !filter->Matches(*entry)) continue;
    // An entry is skipped when the first ten characters of its time sort before Since as text.
    // Entries on the Since day itself are kept.
    if (!options.Since.empty() && entry->Time.substr(0, 10) < options.Since) continue;
    shown.push_back(&*entry);
  }
  if (options.Format == "json") {
    Json list = Json::array();
    for (const JournalEntry* entry : shown) list.push_back(EntryJson(*entry));
    // The replace handler stops invalid UTF-8 in an entry from throwing while the JSON is written.
    context.Out << list.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    return kExitOk;
  }
  Table table;
  table.Headers = {"Id", "Time", "Who", "By", "File", "Record", "User", "Changes"};
  // These flags run parallel to Headers: Who, By, User and Changes may be narrowed to fit the
  // width, while the other columns keep theirs.
  table.Shrinkable = {false, false, true, true, false, false, true, true};
  for (const JournalEntry* entry : shown) {
    std::string why;
    const auto cp437 = [&why](const std::string& utf8) {
      // A text that cannot be converted shows as "?" instead of ending the command.
      return Utf8ToCp437(utf8, why).value_or("?");
    };
    table.Rows.push_back({std::to_string(entry->Id), entry->Time, cp437(entry->Who),
                          cp437(entry->Actor), entry->File, std::to_string(entry->Record),
                          cp437(entry->User), cp437(ChangesText(*entry))});
  }
  // Without a terminal width, the table is written at its full width.
  WriteTable(context.Out, table, context.TerminalWidth);
  return kExitOk;
}

}  // namespace vuvi::cli
