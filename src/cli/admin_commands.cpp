// The admin subcommands: add, rename, passwd, delete, undelete, set and purge. Each change to
// an existing user is planned and written as an import entry would be (same field rules, same
// record rules, through the user store); add appends as F6 does.
#include <cstdlib>
#include <random>

#include "cli/commands.h"
#include "cli/list_filter.h"
#include "cli/record_json.h"
#include "cli/text_codec.h"
#include "cli/user_changes.h"
#include "cli/user_files.h"
#include "data/name_index.h"
#include "data/new_user_record.h"
#include "data/record_rules.h"
#include "input/value_format.h"
#include "platform/cp437.h"
#include "platform/record_file.h"
#include "platform/text.h"

namespace vuvi::cli {
namespace {

using Json = nlohmann::ordered_json;

// This empty line map is passed to every AddEntry here, because these entries come from command
// arguments and not from an import file.
const ChangePlanner::LineOf kNoLines;

// A name or value that has no CP437 form ends the command with the converter's reason and
// kExitCannotRead, naming the argument by what.
std::string Cp437Of(const std::string& what, const std::string& utf8) {
  std::string why;
  const auto text = Utf8ToCp437(utf8, why);
  if (!text) throw CliError(what, why, kExitCannotRead);
  return *text;
}

// The user by record number, exact name, or (when no name is exactly it) the one name that
// differs only in case. No such user, or a name more than one user has: exit code 1.
uint32_t UserToChange(const UserFiles& files, const std::string& command,
                      const std::string& userText) {
  // Text of only digits is always taken as a record number, so a user whose name is all digits can
  // be chosen only by number.
  const std::string wanted = Cp437Of(command + " " + userText, userText);
  const bool digits =
      !wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos;
  if (digits) {
    if (const auto n = FindUser(files, wanted)) return *n;
    throw CliError(command + " " + userText,
                   "no such user (USERS.BBS holds " + std::to_string(files.Users.size()) + ")",
                   kExitFindings);
  }
  std::vector<uint32_t> exact, caseless;
  const std::string upper = UpperCase(wanted);
  for (uint32_t n = 0; n < files.Users.size(); ++n) {
    const std::string_view name = files.Users[n].NameView();
    if (name == wanted) exact.push_back(n);
    if (UpperCase(name) == upper) caseless.push_back(n);
  }
  // An exact match wins over case-only matches. For "Jo" with users "Jo" and "JO", "Jo" is chosen.
  // For "jo" with only "Jo" and "JO", both are listed as "3, 17" (their record numbers) and the
  // command is refused.
  const std::vector<uint32_t>& found = exact.empty() ? caseless : exact;
  if (found.size() == 1) return found[0];
  if (found.empty()) throw CliError(command + " " + userText, "no such user", kExitFindings);
  std::string records;
  for (uint32_t n : found) records += (records.empty() ? "" : ", ") + std::to_string(n);
  throw CliError(command + " " + userText,
                 "users " + records + " have this name; give the record number", kExitFindings);
}

// The name as edit mode stores it (capitalised), refused when empty, too long, with control
// characters, or when another user has it already.
std::string NewNameOf(const UserFiles& files, const std::string& command, const std::string& utf8,
                      std::optional<uint32_t> self) {
  // The name is decoded through the Name field's own codec into a scratch record, so the length
  // and control-character rules are the same as for an import.
  UserRecord probe;
  const std::string why =
      DecodeField(*FindField(UserRecordLayout(), "Name"), Json(utf8), probe.Bytes);
  if (!why.empty()) throw CliError(command + " " + Json(utf8).dump(), why, kExitFindings);
  const std::string name = CapitalizeName(probe.Name());
  // A name of only spaces counts as empty.
  if (name.find_first_not_of(' ') == std::string::npos) {
    throw CliError(command, "the name must not be empty", kExitFindings);
  }
  const std::string upper = UpperCase(name);
  for (uint32_t n = 0; n < files.Users.size(); ++n) {
    // Names are compared in upper case. For add, self is empty and every user counts; for rename,
    // the user's own record is skipped, so a change of case alone is allowed.
    if (n != self && UpperCase(files.Users[n].NameView()) == upper) {
      throw CliError(command + " " + Json(utf8).dump(),
                     "user " + UserLabel(files.Users[n], n) + " has this name already",
                     kExitFindings);
    }
  }
  return name;
}

// The new-user password rule is reused. A message that begins with "the new-user password" has
// "the password" put in its place before it is thrown. An accepted password is returned through
// PasswordCase.
std::string CheckedPassword(const std::string& command, const std::string& password) {
  const std::string problem = NewUserPasswordProblem(password);
  if (!problem.empty()) {
    // The check's sentence speaks of the new-user password; here it is this user's.
    std::string text = problem;
    const std::string from = "the new-user password";
    if (text.rfind(from, 0) == 0) text = "the password" + text.substr(from.size());
    throw CliError(command, text, kExitCannotRead);
  }
  return PasswordCase(password);
}

// Letters and digits; the case rule then makes it what the BBS stores.
std::string GeneratedPassword() {
  // The 31 characters leave out i, l, o, 0 and 1. sizeof counts the closing NUL as a 32nd byte, so
  // the picks run from 0 to 30. Ten picks are made.
  static constexpr char kAlphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
  std::random_device entropy;
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
  std::string password;
  for (int i = 0; i < 10; ++i) password += kAlphabet[pick(entropy)];
  return PasswordCase(password);
}

// FIELD=VALUE as an import entry's field: "Extra." names an extra record's field, "User." or
// no prefix a user field (or an extra field no user field has the name of). VALUE is read by
// the field's type: numbers as digits, lists (attributes, colours) comma-separated, flag sets
// as A=X-------,B=..., everything else as text.
void AddAssignment(const std::string& command, const std::string& assignment, Json& entry) {
  const size_t equals = assignment.find('=');
  // An assignment with no '=', or with nothing before it, is refused.
  if (equals == std::string::npos || equals == 0) {
    throw CliError(command + " " + assignment, "expects FIELD=VALUE", kExitCannotRead);
  }
  std::string name = assignment.substr(0, equals);
  const std::string value = assignment.substr(equals + 1);
  const char* part = "User";
  const FieldSpan* field = nullptr;
  if (name.rfind("Extra.", 0) == 0) {
    name = name.substr(6);
    part = "Extra";
    field = FindField(ExtraRecordLayout(), name);
  } else {
    if (name.rfind("User.", 0) == 0) name = name.substr(5);
    field = FindField(UserRecordLayout(), name);
    // The original text is checked here because name has already lost its prefix. Only an
    // unprefixed name falls back to the extra record's fields.
    if (!field && assignment.rfind("User.", 0) != 0) {
      field = FindField(ExtraRecordLayout(), name);
      part = "Extra";
    }
  }
  if (!field)
    throw CliError(command + " " + assignment, "unknown field \"" + name + "\"", kExitCannotRead);
  // An empty value gives an empty list. "a,,b" gives three items, the middle one empty, and "a,"
  // gives "a" and "".
  const auto split = [&value] {
    std::vector<std::string> items;
    size_t start = 0;
    while (!value.empty() && start <= value.size()) {
      const size_t comma = value.find(',', start);
      items.push_back(value.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return items;
  };
  // Up to 12 digits and minus signs become a JSON integer, a length stoll can hold. Any other text
  // stays a string for the field's decoder to refuse in its own words.
  const auto number = [](const std::string& text) -> Json {
    if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos ||
        text.size() > 12) {
      return text;
    }
    return std::stoll(text);
  };
  Json decoded;
  switch (field->Type) {
    case FieldType::UInt8:
    case FieldType::UInt16:
    case FieldType::Int16:
    case FieldType::Int32:
      decoded = number(value);
      break;
    case FieldType::Bits8:
    case FieldType::Bits16:
      decoded = Json::array();
      for (const std::string& item : split()) decoded.push_back(item);
      break;
    case FieldType::Colors:
      decoded = Json::array();
      for (const std::string& item : split()) decoded.push_back(number(item));
      break;
    case FieldType::FlagSets:
      decoded = Json::object();
      // "A=X-------,B=--------" becomes {"A":"X-------","B":"--------"}. An item without '='
      // replaces the whole object with the raw text.
      for (const std::string& item : split()) {
        const size_t at = item.find('=');
        if (at == std::string::npos) {
          decoded = value;  // refused by the field's own rule, which says what it expects
          break;
        }
        decoded[item.substr(0, at)] = item.substr(at + 1);
      }
      break;
    default:
      decoded = value;
      break;
  }
  // When the same field is given twice, the later value wins.
  entry[part][field->Name] = decoded;
}

// When the planner finds neither a change nor a refusal, the command says so on the error stream
// and writes nothing. Otherwise the plan is reported and applied.
int PlanOne(CliContext& context, const UserFiles& files, const std::string& command,
            const Json& entry, bool allowRename) {
  ChangePlanner planner(files);
  planner.AddEntry(entry, kNoLines, allowRename);
  ChangePlan& plan = planner.Plan();
  if (plan.Refusals.empty() && plan.Changes.empty()) {
    const auto n = entry["Record"].get<uint32_t>();
    context.Err << "vuvivuda: " << command << ": " << UserLabel(files.Users[n], n)
                << ": nothing to change\n";
    return kExitOk;
  }
  return ReportAndWrite(context, files, plan, command, true, -1);
}

// Only the deleted bit is set or cleared; every other attribute bit is kept, and the result is
// given as names, as an import entry lists them.
Json AttribWith(const UserRecord& user, bool deleted) {
  const uint8_t bits = deleted ? static_cast<uint8_t>(user.Attrib() | attrib::kDeleted)
                               : static_cast<uint8_t>(user.Attrib() & ~attrib::kDeleted);
  return AttribNames(bits);
}

}  // namespace

// Everything is checked and built in memory first. The files are opened for writing and the user
// appended only after the name, the file size, the passwords and every field have passed.
int AddUser(CliContext& context, const AddOptions& options) {
  const UserFiles files = ReadUserFiles(context, false);
  const std::string name = NewNameOf(files, "add", options.Name, std::nullopt);
  // Leftover bytes after the last whole record would sit where the append writes, so the command
  // stops before anything is made.
  if (files.UsersSize.Bytes % UserRecord::kSize != 0) {
    throw CliError(ResolvePath(files.SystemDir, "USERS.BBS"),
                   "ends in " + std::to_string(files.UsersSize.Bytes % UserRecord::kSize) +
                       " bytes that make no whole record; the new user would be written over "
                       "them (check names the file's state)",
                   kExitFindings);
  }
  NewUserDefaults defaults = ReadNewUserDefaults(context.WorkDir);
  // The environment's password is stored unchanged, as F6 stores it. A --password value, by
  // contrast, goes through CheckedPassword and so through PasswordCase.
  if (const char* password = std::getenv("VUVIVUDA_NEWUSER_PASSWORD"); password && *password) {
    // The new-user password is stored as given, as by F6.
    const std::string problem = NewUserPasswordProblem(password);
    if (!problem.empty()) throw CliError("VUVIVUDA_NEWUSER_PASSWORD", problem, kExitCannotRead);
    defaults.Password = password;
  }
  NewUserRecords made = MakeNewUser(defaults, *context.Time);
  RenameUser(made.User, &made.Extra, name);
  if (!options.Password.empty()) {
    made.User.SetPassword(CheckedPassword("add --password", options.Password));
  }
  Json fields = Json::object();
  for (const std::string& assignment : options.Fields) AddAssignment("add", assignment, fields);
  for (const char* part : {"User", "Extra"}) {
    if (!fields.contains(part)) continue;
    const bool user = std::string_view(part) == "User";
    for (const auto& [field, value] : fields[part].items()) {
      // These three are refused because add fills them itself.
      if (field == "Name" || field == "ExtraIndex" || field == "UserIndex") {
        throw CliError("add " + std::string(part) + "." + field,
                       "set by add itself (the name is add's first argument)", kExitCannotRead);
      }
      // AddAssignment has already found this field, so the lookup cannot be empty here.
      const FieldSpan& codec = *FindField(user ? UserRecordLayout() : ExtraRecordLayout(), field);
      const std::string why = DecodeField(
          codec, value,
          user ? std::span<uint8_t>(made.User.Bytes) : std::span<uint8_t>(made.Extra.Bytes));
      if (!why.empty()) throw CliError("add " + field, why, kExitFindings);
    }
  }

  UserStore store = OpenStore(files, context, true, true);
  store.DefaultColors = defaults.Colors;
  const std::string lastRead = ResolvePath(files.SystemDir, "LASTREAD.BBS");
  // LASTREAD.BBS is created when it is missing, so the append can write the new user's entry to
  // it.
  if (!store.LastReadFile.OpenOrCreate(lastRead, LastReadRecord::kSize)) {
    throw CliError(lastRead, "cannot be opened for writing", kExitCannotRead);
  }
  switch (store.AppendUser(made.User, made.Extra)) {
    case AppendOutcome::Added:
      break;
    case AppendOutcome::FilesGone:
      throw CliError(files.SystemDir, "a user file is no longer there; nothing was added",
                     kExitCannotRead);
    case AppendOutcome::Full:
      throw CliError(ResolvePath(files.SystemDir, "USERS.BBS"),
                     "holds 65,535 users, the most a record number reaches; nothing was added",
                     kExitFindings);
    case AppendOutcome::DiskFull:
      throw CliError(files.SystemDir, "the disk is full; nothing was added", kExitCannotRead);
  }
  // The name index gets the number the append gave the new record.
  UpdateNameIndex(files.SystemDir, store.Number(), store.User, store.Extra);
  context.Out << UserLabel(store.User, store.Number()) << ": added\n";
  return kExitOk;
}

int RenameUserCommand(CliContext& context, const RenameOptions& options) {
  const UserFiles files = ReadUserFiles(context, false);
  const uint32_t n = UserToChange(files, "rename", options.User);
  const std::string name = NewNameOf(files, "rename", options.NewName, n);
  const Json entry = {{"Record", n}, {"User", {{"Name", Cp437ToUtf8(name)}}}};
  return PlanOne(context, files, "rename", entry, true);
}

int SetPassword(CliContext& context, const PasswdOptions& options) {
  const UserFiles files = ReadUserFiles(context, false);
  const uint32_t n = UserToChange(files, "passwd", options.User);
  // An empty --password asks for a generated one. It is printed only when the write ends with
  // kExitOk, so a refused change prints no password.
  const bool generated = options.Password.empty();
  const std::string password =
      generated ? GeneratedPassword() : CheckedPassword("passwd", options.Password);
  const Json entry = {{"Record", n}, {"User", {{"Password", password}}}};
  const int code = PlanOne(context, files, "passwd", entry, false);
  if (code == kExitOk && generated) context.Out << "new password: " << password << '\n';
  return code;
}

int MarkDeleted(CliContext& context, const DeleteOptions& options) {
  const char* command = options.Deleted ? "delete" : "undelete";
  const UserFiles files = ReadUserFiles(context, false);
  const uint32_t n = UserToChange(files, command, options.User);
  const Json entry = {{"Record", n},
                      {"User", {{"Attrib", AttribWith(files.Users[n], options.Deleted)}}}};
  // Undelete clears the same bit that delete sets; no other attribute changes.
  return PlanOne(context, files, command, entry, false);
}

int SetFields(CliContext& context, const SetOptions& options) {
  const UserFiles files = ReadUserFiles(context, false);
  const uint32_t n = UserToChange(files, "set", options.User);
  Json entry = {{"Record", n}};
  for (const std::string& assignment : options.Fields) AddAssignment("set", assignment, entry);
  // allowRename lets a set of Name go through the same rename rules as the rename command.
  return PlanOne(context, files, "set", entry, true);
}

int PurgeUsers(CliContext& context, const PurgeOptions& options) {
  const UserFiles files = ReadUserFiles(context, false);
  // By default the bound is the new-user security plus one. With new-user security 5 the bound is
  // 6, so users at security 5 and below can be purged.
  const int bound = options.BelowSecurity >= 0 ? options.BelowSecurity
                                               : ReadNewUserDefaults(context.WorkDir).Security + 1;
  const DateTime now = context.Time->Now();
  const int today = DayNumber({now.Year, now.Month, now.Day});
  ChangePlanner planner(files);
  size_t undated = 0;
  // Record 0 is the sysop's and never purged.
  for (uint32_t n = 1; n < files.Users.size(); ++n) {
    const UserRecord& user = files.Users[n];
    // Deleted users and users at or above the bound are never touched.
    if (user.HasAttrib(attrib::kDeleted) || user.Security() >= bound) continue;
    const auto last = ParseStoredDate(user.LastDate());
    if (!last) {
      ++undated;
      continue;
    }
    // Only a last call more than InactiveDays ago counts. With 90, a call 91 days ago is purged
    // and one 90 days ago is kept.
    if (today - DayNumber(*last) <= options.InactiveDays) continue;
    planner.AddEntry({{"Record", n}, {"User", {{"Attrib", AttribWith(user, true)}}}}, kNoLines,
                     false);
  }
  if (undated > 0) {
    context.Err << "vuvivuda: purge: " << undated << (undated == 1 ? " user has" : " users have")
                << " no valid last call date and " << (undated == 1 ? "is" : "are")
                << " left alone\n";
  }
  // Without Apply the plan is only reported, not written.
  return ReportAndWrite(context, files, planner.Plan(), "purge", options.Apply, -1);
}

}  // namespace vuvi::cli
