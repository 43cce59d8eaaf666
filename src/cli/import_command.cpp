// vuvivuda import FILE [--apply]: changes users from an (edited) JSON export. Every entry is
// checked before anything is written; a refused entry stops the whole import.
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>

#include "cli/commands.h"
#include "cli/located_json.h"
#include "cli/record_json.h"
#include "cli/user_files.h"
#include "cli/write_verify.h"
#include "data/merged_write.h"
#include "data/name_index.h"
#include "data/record_rules.h"
#include "data/user_store.h"
#include "data/write_check.h"
#include "platform/cp437.h"

namespace vuvi::cli {
namespace {

using Json = nlohmann::ordered_json;

// One user's records as read and as the import wants them.
struct PendingUser {
  // Index into files_.Users; PlanUser accepts only 0 to Users.size() - 1.
  uint32_t Record = 0;
  // Base holds the bytes as read and Mine the bytes to write; both start as the same copy, so they
  // differ only where the import changed a field, and WriteRecord and ChangedFields are given
  // both.
  UserRecord UserBase, UserMine;
  // Set only when the extra record is to be written, by PlanExtra or by a rename through a holding
  // link; ImportUsers dereferences it only when ExtraChanged is set, and each path that sets
  // ExtraChanged also sets this.
  std::optional<uint32_t> ExtraRecord;
  ExtraUserRecord ExtraBase, ExtraMine;
  bool UserChanged = false;
  bool ExtraChanged = false;
  // ImportUsers rewrites the name index for each user where this is set.
  bool NameIndexChanged = false;  // name, alias or link changed
};

// Users holds only users with a changed record, Changes the lines printed before anything is
// written, and any entry in Refusals makes ImportUsers write nothing at all.
struct ImportPlan {
  std::vector<PendingUser> Users;
  std::vector<std::string> Changes;
  std::vector<std::string> Refusals;
};

// "-" reads standard input; a file is opened in binary mode, and one that cannot be opened throws
// CliError with kExitCannotRead.
std::string ReadInput(const std::string& name) {
  if (name == "-") {
    return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) throw CliError(name, "cannot be read", kExitCannotRead);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Checks the whole document and gathers every refusal instead of stopping at the first, so all of
// them are reported together; files_ and doc_ are borrowed and must outlive the Planner, and Plan
// moves plan_ out, so it is meant to be called once.
class Planner {
 public:
  Planner(const UserFiles& files, const LocatedJson& doc) : files_(files), doc_(doc) {}

  // Unknown root keys and a wrong Format or Version are refused but checking goes on; a missing or
  // non-list Users ends planning, since no entries can be read.
  ImportPlan Plan() {
    const Json& root = doc_.Value;
    if (!root.is_object()) {
      Refuse("", "expects an object with \"Users\"");
      return std::move(plan_);
    }
    for (const auto& [key, value] : root.items()) {
      if (key == "Format") {
        if (value != kExportFormat) Refuse("/Format", "not a vuvivuda export");
      } else if (key == "Version") {
        if (value != kExportVersion) Refuse("/Version", "version " + value.dump() + " is unknown");
      } else if (key != "Users") {
        Refuse("/" + key, "unknown field \"" + key + "\"");
      }
    }
    if (!root.contains("Users") || !root["Users"].is_array()) {
      Refuse("", "expects a list \"Users\"");
      return std::move(plan_);
    }
    size_t i = 0;
    // i counts every element, refused ones too, so a pointer such as /Users/3 names the element's
    // real place for the line lookup.
    for (const Json& entry : root["Users"]) PlanUser("/Users/" + std::to_string(i++), entry);
    return std::move(plan_);
  }

 private:
  // The line comes from doc_.LineOf for a JSON pointer; when it gives no positive line the message
  // has no "line N: " prefix.
  void Refuse(const std::string& pointer, const std::string& why) {
    const int line = doc_.LineOf(pointer);
    plan_.Refusals.push_back((line > 0 ? "line " + std::to_string(line) + ": " : "") + why);
  }

  // Unknown keys are refused and checking goes on, but a bad Record ends the entry, since nothing
  // else can be checked without its user. With 10 users, Record 10, -1 or "3" are all refused as
  // unknown users.
  void PlanUser(const std::string& at, const Json& entry) {
    if (!entry.is_object()) return Refuse(at, "expects a user object");
    for (const auto& [key, value] : entry.items()) {
      if (key != "Record" && key != "User" && key != "ExtraRecord" && key != "Extra") {
        Refuse(at + "/" + key, "unknown field \"" + key + "\"");
      }
    }
    // A missing Record becomes null, which fails is_number_integer and is reported as "(no
    // Record)" at the entry's own pointer.
    const Json record = entry.value("Record", Json());
    const size_t count = files_.Users.size();
    if (!record.is_number_integer() || record.get<int64_t>() < 0 ||
        record.get<int64_t>() >= static_cast<int64_t>(count)) {
      return Refuse(entry.contains("Record") ? at + "/Record" : at,
                    "unknown user " +
                        (record.is_null() ? std::string("(no Record)") : record.dump()) +
                        " (USERS.BBS holds " + std::to_string(count) + " users)");
    }
    PendingUser user;
    user.Record = record.get<uint32_t>();
    // seen_ keeps each Record across all entries, so a second entry for the same user is refused
    // and no record is planned twice.
    if (!seen_.insert(user.Record).second) {
      return Refuse(at + "/Record", "user " + std::to_string(user.Record) + " appears twice");
    }
    user.UserBase = user.UserMine = files_.Users[user.Record];
    // Extra records are changed only through a link that holds.
    const ExtraUserRecord* linked = LinkedExtra(files_, user.Record);
    // Without a holding link the extra copies stay default; PlanExtra then refuses any Extra, and
    // CheckUserRules does not rename through it.
    if (linked) user.ExtraBase = user.ExtraMine = *linked;
    const std::string who = "user " + std::to_string(user.Record);
    if (entry.contains("User")) {
      user.UserChanged = ApplyFields(at + "/User", who + ": ", entry["User"], UserRecordLayout(),
                                     user.UserMine.Bytes, user.NameIndexChanged);
      // Runs after ApplyFields so that it sees the entry's new Name and ExtraIndex.
      CheckUserRules(at + "/User", who + ": ", entry["User"], linked != nullptr, user);
    }
    if (entry.contains("Extra") || entry.contains("ExtraRecord")) PlanExtra(at, entry, who, user);
    // An entry that changes nothing adds no user; one that is also refused may still be added, but
    // then the plan is never written.
    if (user.UserChanged || user.ExtraChanged) plan_.Users.push_back(user);
  }

  // A rename reaches the extra record's copy of the name; ExtraIndex only makes links that hold.
  void CheckUserRules(const std::string& at, const std::string& who, const Json& fields,
                      bool linkHeld, PendingUser& user) {
    // A rename to an empty name is refused. With a holding link the extra record's copy of the
    // name is rewritten too, which marks that record for writing even when the entry has no Extra,
    // and the change is logged.
    if (user.UserMine.NameView() != user.UserBase.NameView()) {
      if (user.UserMine.NameView().empty()) Refuse(at + "/Name", who + "Name: must not be empty");
      if (linkHeld) {
        // The index as read, since that is the link known to hold; a new ExtraIndex in the same
        // entry is not followed.
        const auto k = static_cast<uint32_t>(user.UserBase.ExtraIndex());
        const std::string old = Cp437ToUtf8(user.ExtraMine.NameView());
        RenameUser(user.UserMine, &user.ExtraMine, user.UserMine.Name());
        user.ExtraRecord = k;
        user.ExtraChanged = true;
        plan_.Changes.push_back(who + "extra record " + std::to_string(k) +
                                ": Name: " + Json(old).dump() + " -> " +
                                Json(Cp437ToUtf8(user.ExtraMine.NameView())).dump());
      }
    }
    // Lets ExtraIndexChangeProblem look at extra records as read; an index past the end gives
    // false.
    const ExtraReader read = [this](uint32_t k, ExtraUserRecord& out) {
      if (k >= files_.Extras.size()) return false;
      out = files_.Extras[k];
      return true;
    };
    const std::string problem =
        ExtraIndexChangeProblem(user.UserBase, user.UserMine, static_cast<uint16_t>(user.Record),
                                linkHeld, static_cast<uint32_t>(files_.Extras.size()), read);
    // A problem is refused only when the entry's User object has an ExtraIndex key; otherwise it
    // is dropped.
    if (!problem.empty() && fields.is_object() && fields.contains("ExtraIndex")) {
      Refuse(at + "/ExtraIndex", who + "ExtraIndex: " + problem);
    }
  }

  // Checks run in order: index in range, link holding, then a given ExtraRecord matching; the
  // first failure ends the extra part. ExtraRecord without Extra only asserts the index and
  // changes nothing.
  void PlanExtra(const std::string& at, const Json& entry, const std::string& who,
                 PendingUser& user) {
    // Read from the file, not UserMine, so an ExtraIndex changed in the same entry does not
    // redirect these edits.
    const int16_t index = files_.Users[user.Record].ExtraIndex();
    if (!ExtraInRange(files_, user.Record)) {
      return Refuse(at + (entry.contains("Extra") ? "/Extra" : "/ExtraRecord"),
                    who + " has no extra record");
    }
    if (!LinkedExtra(files_, user.Record)) {
      return Refuse(at + (entry.contains("Extra") ? "/Extra" : "/ExtraRecord"),
                    who + "'s link to extra record " + std::to_string(index) +
                        " does not hold (check --fix mends it); nothing is written through it");
    }
    // With index 4, "ExtraRecord": 5 is refused as "extra record is 4, not 5".
    if (entry.contains("ExtraRecord") && entry["ExtraRecord"] != index) {
      return Refuse(at + "/ExtraRecord", who + "'s extra record is " + std::to_string(index) +
                                             ", not " + entry["ExtraRecord"].dump());
    }
    if (!entry.contains("Extra")) return;
    user.ExtraRecord = static_cast<uint32_t>(index);
    const std::string extraWho = who + ": extra record " + std::to_string(index) + ": ";
    // The || keeps ExtraChanged true when a rename in CheckUserRules has already set it.
    user.ExtraChanged = ApplyFields(at + "/Extra", extraWho, entry["Extra"], ExtraRecordLayout(),
                                    user.ExtraMine.Bytes, user.NameIndexChanged) ||
                        user.ExtraChanged;
    // The link-owned fields: the name follows the user's, the back link is the repair's.
    if (user.ExtraMine.NameView() != user.UserMine.NameView()) {
      Refuse(at + "/Extra/Name",
             extraWho + "Name: follows the user's Name (change the user's Name instead)");
    }
    if (user.ExtraMine.UserIndex() != user.ExtraBase.UserIndex()) {
      Refuse(at + "/Extra/UserIndex",
             extraWho + "UserIndex: the link back to the user is not changed by import");
    }
  }

  // Writes the changed values into record; true when any field changed.
  bool ApplyFields(const std::string& at, const std::string& who, const Json& fields,
                   std::span<const FieldSpan> codecs, std::span<uint8_t> record,
                   bool& nameIndexChanged) {
    // Anything but an object is refused and counts as no change.
    if (!fields.is_object()) {
      Refuse(at, "expects an object of fields");
      return false;
    }
    bool changed = false;
    for (const auto& [name, value] : fields.items()) {
      const FieldSpan* codec = FindField(codecs, name);
      if (!codec) {
        Refuse(at + "/" + name, "unknown field \"" + name + "\"");
        continue;
      }
      // A value equal to the field's current encoding is skipped, so an unedited export writes and
      // logs nothing.
      const Json current = EncodeField(*codec, record);
      if (value == current) continue;
      // DecodeField writes into record; a non-empty result is the reason the value was refused.
      const std::string why = DecodeField(*codec, value, record);
      if (!why.empty()) {
        Refuse(at + "/" + name, who + name + ": " + why);
        continue;
      }
      // Logged as, for example, user 3: City: "OLD" -> "NEW", using the JSON forms of both values.
      plan_.Changes.push_back(who + name + ": " + current.dump() + " -> " + value.dump());
      const std::string field = name;
      // Only ever turns the flag on, so a later field cannot clear it.
      nameIndexChanged =
          nameIndexChanged || field == "Name" || field == "Alias" || field == "ExtraIndex";
      changed = true;
    }
    return changed;
  }

  const UserFiles& files_;
  const LocatedJson& doc_;
  ImportPlan plan_;
  // Records already planned in this document.
  std::set<uint32_t> seen_;
};

// ThrowIfRefused stops the import on a refused write; each field the merge reports as overwritten
// only warns, and the imported value stays written.
void CheckWritten(const StoreWrite& write, const std::string& path, CliContext& context) {
  ThrowIfRefused(write, path);
  for (const char* field : write.Write.Merge.Overwritten) {
    context.Err << "vuvivuda: " << path << ": record " << write.Record << ": the BBS changed "
                << field << " meanwhile; the imported value was written over it\n";
  }
}

}  // namespace

// Parses, reads the files and plans every entry before the store is opened for writing, so a parse
// error, a refusal or a run without --apply returns with nothing written.
int ImportUsers(CliContext& context, const ImportOptions& options) {
  const std::string text = ReadInput(options.InputFile);
  LocatedJson doc;
  std::string error;
  if (!ParseLocatedJson(text, doc, error)) {
    // A document that is not JSON exits with kExitFindings, like a refused entry.
    throw CliError(options.InputFile, error, kExitFindings);
  }
  const UserFiles files = ReadUserFiles(context, false);
  ImportPlan plan = Planner(files, doc).Plan();
  if (!plan.Refusals.empty()) {
    for (const std::string& refusal : plan.Refusals) {
      context.Err << "vuvivuda: " << options.InputFile << ": " << refusal << '\n';
    }
    context.Err << "vuvivuda: " << options.InputFile << ": refused; nothing was written\n";
    return kExitFindings;
  }
  // The planned changes go to Out even without --apply, so a dry run shows what would be written.
  for (const std::string& change : plan.Changes) context.Out << change << '\n';
  if (!options.Apply) {
    if (!plan.Changes.empty()) context.Err << "vuvivuda: import: nothing written without --apply\n";
    return kExitOk;
  }
  // The store is opened with anyExtra, true only when some user's extra record is to be written.
  const bool anyExtra = std::any_of(plan.Users.begin(), plan.Users.end(),
                                    [](const PendingUser& user) { return user.ExtraChanged; });
  UserStore store = OpenStore(files, context, true, anyExtra);
  WriteVerifier verifier;
  for (PendingUser& user : plan.Users) {
    if (user.ExtraChanged) {
      // The changed fields are taken before writing; verifier.Add later checks those fields
      // against the bytes written.
      std::vector<FieldSpan> changed =
          ChangedFields(ExtraRecordLayout(), user.ExtraBase.Bytes, user.ExtraMine.Bytes);
      CheckWritten(
          store.WriteRecord(false, *user.ExtraRecord, user.ExtraMine.Bytes, user.ExtraBase.Bytes),
          store.ExtraFile.Path(), context);
      verifier.Add(store.ExtraFile.Path(), *user.ExtraRecord, std::move(changed),
                   user.ExtraMine.Bytes);
    }
    if (user.UserChanged) {
      std::vector<FieldSpan> changed =
          ChangedFields(UserRecordLayout(), user.UserBase.Bytes, user.UserMine.Bytes);
      CheckWritten(store.WriteRecord(true, user.Record, user.UserMine.Bytes, user.UserBase.Bytes),
                   store.UsersFile.Path(), context);
      verifier.Add(store.UsersFile.Path(), user.Record, std::move(changed), user.UserMine.Bytes);
    }
    // As after a save in the editor, the name index follows a changed name or alias.
    if (user.NameIndexChanged) {
      // Runs after the user's records are written, from the bytes as planned in UserMine and
      // ExtraMine.
      UpdateNameIndex(files.SystemDir, static_cast<uint16_t>(user.Record), user.UserMine,
                      user.ExtraMine);
    }
  }
  WarnJournalFailure(store, context);
  // A negative VerifySeconds skips verification and returns kExitOk.
  if (options.VerifySeconds >= 0) return verifier.Verify(context, options.VerifySeconds);
  return kExitOk;
}

}  // namespace vuvi::cli
