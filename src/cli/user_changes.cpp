/*
 * Turns JSON user entries into a ChangePlan and then writes that plan. ChangePlanner::AddEntry
 * checks each entry against the records already read into UserFiles. It applies the entry's User
 * and Extra fields to copies of the records (UserMine, ExtraMine), keeps the records as read
 * (UserBase, ExtraBase), and gathers change lines and refusals in plan_; the files are not touched
 * while planning. ReportAndWrite prints the refusals and stops, or prints the change lines and,
 * with apply, hands the plan to WriteChangePlan. The planner's record_ and line_of_ hold the entry
 * in progress, so Who and RefuseAt speak of the entry last passed to AddEntry.
 */
#include "cli/user_changes.h"

#include <algorithm>

#include "cli/record_json.h"
#include "cli/write_verify.h"
#include "data/name_index.h"
#include "data/record_rules.h"
#include "data/user_store.h"
#include "data/write_check.h"
#include "platform/cp437.h"

namespace vuvi::cli {
namespace {

using Json = nlohmann::ordered_json;

// Every user field given (an object's keys are distinct, so counting the known ones is enough).
bool IsFullUser(const Json& fields, const FieldLookup& userFields) {
  // A non-object, or an object with fewer keys than there are user fields, cannot give them all;
  // extra unknown keys do not count against fullness here and are refused later by ApplyFields.
  if (!fields.is_object() || fields.size() < userFields.Size()) return false;
  const auto members = fields.items();
  // next is handed to every Find call of this count as a cursor that carries over from one member
  // to the next.
  size_t next = 0;
  const auto known = std::count_if(members.begin(), members.end(), [&](const auto& member) {
    return userFields.Find(member.key(), next) != nullptr;
  });
  // With 40 user fields, 41 keys of which 40 are known make a full entry, while 40 keys with one
  // misspelt give 39 and the entry is partial.
  return static_cast<size_t>(known) == userFields.Size();
}

// A refused write throws through ThrowIfRefused; otherwise the write went through, and each field
// the merge reports as overwritten gets a warning on stderr, not a refusal.
void CheckWritten(const StoreWrite& write, const std::string& path, CliContext& context) {
  ThrowIfRefused(write, path);
  for (const char* field : write.Write.Merge.Overwritten) {
    context.Err << "vuvivuda: " << path << ": record " << write.Record << ": the BBS changed "
                << field << " meanwhile; the new value was written over it\n";
  }
}

}  // namespace

std::string UserLabel(const UserRecord& user, uint32_t n) {
  return std::to_string(n) + " " + Cp437ToUtf8(user.NameView());
}

void ChangePlanner::Refuse(int line, const std::string& why) {
  plan_.Refusals.push_back((line > 0 ? "line " + std::to_string(line) + ": " : "") + why);
}

void ChangePlanner::RefuseAt(const std::string& pointer, const std::string& why) {
  // The line is looked up only when AddEntry has stored a LineOf and that function is non-empty;
  // otherwise 0 gives a refusal without a line.
  Refuse(line_of_ && *line_of_ ? (*line_of_)(pointer) : 0, why);
}

void ChangePlanner::AddEntry(const Json& entry, const LineOf& lineOf, bool allowRename) {
  // Kept as a pointer for RefuseAt, so the caller's lineOf must outlive this call.
  line_of_ = &lineOf;
  if (!entry.is_object()) return RefuseAt("", "expects a user object");
  for (const auto& [key, value] : entry.items()) {
    // Each unknown key gets its own refusal and planning goes on, so one run reports every problem
    // of the entry.
    if (key != "Record" && key != "User" && key != "ExtraRecord" && key != "Extra") {
      RefuseAt("/" + key, "unknown field \"" + key + "\"");
    }
  }
  const Json record = entry.value("Record", Json());
  const size_t count = files_.Users.size();
  // Record must be a non-negative integer below the user count. With 100 users, 0 to 99 pass,
  // while 100, -1, 2.5 or a string are refused before get<uint32_t> converts it.
  if (!record.is_number_integer() || record.get<int64_t>() < 0 ||
      record.get<int64_t>() >= static_cast<int64_t>(count)) {
    return RefuseAt(entry.contains("Record") ? "/Record" : "",
                    "unknown user " +
                        (record.is_null() ? std::string("(no Record)") : record.dump()) +
                        " (USERS.BBS holds " + std::to_string(count) + " users)");
  }
  PendingUser user;
  user.Record = record.get<uint32_t>();
  // Set before any later refusal, so that Who names this entry's user.
  record_ = user.Record;
  // seen_ covers every entry this planner has taken, so a second entry for the same record is
  // refused instead of being applied on top of the first.
  if (seen_[user.Record]) return RefuseAt("/Record", Who() + ": appears twice");
  seen_[user.Record] = true;
  // Base keeps the bytes as read for the merged write; Mine receives the entry's changes.
  user.UserBase = user.UserMine = files_.Users[user.Record];
  // Extra records are changed only through a link that holds.
  const ExtraUserRecord* linked = LinkedExtra(files_, user.Record);
  // Without a link that holds, ExtraBase and ExtraMine stay default-constructed.
  if (linked) user.ExtraBase = user.ExtraMine = *linked;
  if (entry.contains("User")) {
    const Json& fields = entry["User"];
    // A partial entry that changes other fields names its user: the Name it gives must be the
    // record's, or the entry was written for a user who has another number now. An entry of
    // the Name alone, or of every field, renames.
    const bool nameOnly = fields.is_object() && fields.size() == 1 && !entry.contains("Extra");
    // The name check applies only to a partial entry that gives Name together with other fields
    // and is not allowed to rename.
    if (!allowRename && fields.is_object() && fields.contains("Name") &&
        !IsFullUser(fields, userFields_) && !nameOnly) {
      UserRecord named = user.UserBase;
      const FieldSpan* nameField = userFields_.Find("Name");
      // The Name is decoded into a scratch copy so that it is compared in stored form; a Name that
      // does not decode is left for ApplyFields to refuse with its reason.
      if (DecodeField(*nameField, fields["Name"], named.Bytes).empty() &&
          named.NameView() != user.UserBase.NameView()) {
        return RefuseAt(
            "/User/Name",
            Who() + ": the record holds this name, not " + fields["Name"].dump() +
                " (was the file renumbered?); nothing of this entry "
                "is taken (a rename gives the Name alone or every field, or use rename)");
      }
    }
    // Fields are applied even after an earlier refusal, so all of the entry's problems get
    // reported.
    user.UserChanged = ApplyFields("/User", std::nullopt, fields, userFields_, user.UserMine.Bytes,
                                   user.NameIndexChanged);
    CheckUserRules(fields, linked != nullptr, user);
  }
  if (entry.contains("Extra") || entry.contains("ExtraRecord")) PlanExtra(entry, user);
  // Entries whose values match the record add no pending user. A refused entry may still be added,
  // but any refusal stops ReportAndWrite before it writes.
  if (user.UserChanged || user.ExtraChanged) plan_.Users.push_back(user);
}

// A rename reaches the extra record's copy of the name; ExtraIndex only makes links that hold.
void ChangePlanner::CheckUserRules(const Json& fields, bool linkHeld, PendingUser& user) {
  // The name changed: it must not be empty, and when the link holds, the extra record's copy of
  // the name is renamed along with it.
  if (user.UserMine.NameView() != user.UserBase.NameView()) {
    if (user.UserMine.NameView().empty())
      RefuseAt("/User/Name", Who() + ": Name: must not be empty");
    if (linkHeld) {
      // The link held, so k is the extra record that was read into ExtraMine.
      const auto k = static_cast<uint32_t>(user.UserBase.ExtraIndex());
      const std::string old = Cp437ToUtf8(user.ExtraMine.NameView());
      RenameUser(user.UserMine, &user.ExtraMine, user.UserMine.Name());
      user.ExtraRecord = k;
      user.ExtraChanged = true;
      plan_.Changes.push_back(Who() + ": extra record " + std::to_string(k) + ": Name " +
                              Json(old).dump() + " -> " +
                              Json(Cp437ToUtf8(user.ExtraMine.NameView())).dump());
    }
  }
  // Reads from the extras in memory; an index past the end reports absent instead of reading out
  // of bounds.
  const ExtraReader read = [this](uint32_t k, ExtraUserRecord& out) {
    if (k >= files_.Extras.size()) return false;
    out = files_.Extras[k];
    return true;
  };
  const std::string problem =
      ExtraIndexChangeProblem(user.UserBase, user.UserMine, static_cast<uint16_t>(user.Record),
                              linkHeld, static_cast<uint32_t>(files_.Extras.size()), read);
  // The ExtraIndex problem is refused only when the entry itself gave ExtraIndex, so a problem the
  // entry did not cause is not laid on it.
  if (!problem.empty() && fields.is_object() && fields.contains("ExtraIndex")) {
    RefuseAt("/User/ExtraIndex", Who() + ": ExtraIndex: " + problem);
  }
  // A new link that holds: the name index entry takes the alias of the record linked now.
  const int16_t index = user.UserMine.ExtraIndex();
  // A relink to another extra record loads that record into Base and Mine, so the name index
  // update uses its alias; it is skipped when a rename already filled ExtraMine. For example,
  // ExtraIndex 3 -> 7 loads extra record 7.
  if (problem.empty() && index != user.UserBase.ExtraIndex() && index >= 0 && !user.ExtraChanged) {
    user.ExtraBase = user.ExtraMine = files_.Extras[static_cast<size_t>(index)];
  }
}

void ChangePlanner::PlanExtra(const Json& entry, PendingUser& user) {
  // The index comes from the record as read, not from UserMine, so an ExtraIndex given in the same
  // entry does not move where the Extra fields go.
  const int16_t index = files_.Users[user.Record].ExtraIndex();
  const std::string at = entry.contains("Extra") ? "/Extra" : "/ExtraRecord";
  if (!ExtraInRange(files_, user.Record)) return RefuseAt(at, Who() + " has no extra record");
  if (!LinkedExtra(files_, user.Record)) {
    return RefuseAt(at, Who() + ": the link to extra record " + std::to_string(index) +
                            " does not hold (check --fix mends it); nothing is written "
                            "through it");
  }
  // A given ExtraRecord must equal the linked record's number; a number written before the files
  // were renumbered is refused.
  if (entry.contains("ExtraRecord") && entry["ExtraRecord"] != index) {
    return RefuseAt("/ExtraRecord", Who() + ": the extra record is " + std::to_string(index) +
                                        ", not " + entry["ExtraRecord"].dump());
  }
  // An entry with ExtraRecord but no Extra only checks the link.
  if (!entry.contains("Extra")) return;
  user.ExtraRecord = static_cast<uint32_t>(index);
  // The trailing || keeps the true set by a rename in CheckUserRules, which runs before this.
  user.ExtraChanged = ApplyFields("/Extra", user.ExtraRecord, entry["Extra"], extraFields_,
                                  user.ExtraMine.Bytes, user.NameIndexChanged) ||
                      user.ExtraChanged;
  // The link-owned fields: the name follows the user's, the back link is the repair's.
  if (user.ExtraMine.NameView() != user.UserMine.NameView()) {
    // After the Extra fields are applied, the extra Name must equal the user's new Name; giving
    // the same name in both places passes.
    RefuseAt("/Extra/Name", FieldWho(user.ExtraRecord) +
                                "Name: follows the user's Name (change the user's Name instead)");
  }
  if (user.ExtraMine.UserIndex() != user.ExtraBase.UserIndex()) {
    RefuseAt("/Extra/UserIndex",
             FieldWho(user.ExtraRecord) +
                 "UserIndex: the link back to the user is not changed by import");
  }
}

// Writes the changed values into record; true when any field's bytes changed. A value in
// another form of the same bytes (a date as MM-DD-YY or ISO) is no change.
std::string ChangePlanner::Who() const {
  // Uses record_ as AddEntry set it, and is called only after the Record check passed.
  return UserLabel(files_.Users[record_], record_);
}

std::string ChangePlanner::FieldWho(std::optional<uint32_t> extraRecord) const {
  return Who() + ": " +
         (extraRecord ? "extra record " + std::to_string(*extraRecord) + ": " : std::string());
}

// Applies the fields to record and returns true when any field's bytes changed. A refusal for one
// field does not stop the other fields from being tried.
bool ChangePlanner::ApplyFields(const std::string& at, std::optional<uint32_t> extraRecord,
                                const Json& fields, const FieldLookup& codecs,
                                std::span<uint8_t> record, bool& nameIndexChanged) {
  if (!fields.is_object()) {
    RefuseAt(at, "expects an object of fields");
    return false;
  }
  bool changed = false;
  // trial_ is reused between calls. It receives the decoded values, while record keeps the
  // original bytes of a field until a change is accepted.
  std::vector<uint8_t>& trial = trial_;
  trial.assign(record.begin(), record.end());
  size_t next = 0;
  for (const auto& [name, value] : fields.items()) {
    const FieldSpan* codec = codecs.Find(name, next);
    if (!codec) {
      RefuseAt(at + "/" + name, "unknown field \"" + name + "\"");
      continue;
    }
    const auto first = trial.begin() + codec->Offset;
    const auto stored = record.begin() + codec->Offset;
    // Most values are given as they are stored: they decode to the bytes the record holds.
    if (DecodeField(*codec, value, trial).empty() &&
        std::equal(first, first + codec->Size, stored)) {
      continue;
    }
    // The field in trial is reset to the stored bytes, so the second decode starts clean.
    std::copy(stored, stored + codec->Size, first);
    const Json current = EncodeField(*codec, record);
    if (value == current) continue;  // as exported: kept whatever the bytes hold
    // The second decode both yields the refusal text and leaves the new bytes in trial.
    const std::string why = DecodeField(*codec, value, trial);
    if (!why.empty()) {
      RefuseAt(at + "/" + name, FieldWho(extraRecord) + name + ": " + why);
      continue;
    }
    // A value that decodes to the stored bytes makes no change line.
    if (std::equal(first, first + codec->Size, record.begin() + codec->Offset)) continue;
    std::copy(first, first + codec->Size, record.begin() + codec->Offset);
    // Change lines do not show passwords.
    plan_.Changes.push_back(
        FieldWho(extraRecord) + name +
        (std::string_view(codec->Name) == "Password"
             ? std::string(" changed")
             : " " + current.dump() + " -> " + EncodeField(*codec, record).dump()));
    // Name, Alias or ExtraIndex set the flag; once true it stays true through the User and Extra
    // calls for the same user.
    const std::string field = name;
    nameIndexChanged =
        nameIndexChanged || field == "Name" || field == "Alias" || field == "ExtraIndex";
    changed = true;
  }
  return changed;
}

int WriteChangePlan(CliContext& context, const UserFiles& files, ChangePlan& plan,
                    int verifySeconds) {
  // WUSERS.BBS is opened only when some user changes an extra record, so a plan that changes users
  // alone does not need that file to open for writing.
  const bool anyExtra = std::any_of(plan.Users.begin(), plan.Users.end(),
                                    [](const PendingUser& user) { return user.ExtraChanged; });
  UserStore store = OpenStore(files, context, true, anyExtra);
  WriteVerifier verifier;
  for (PendingUser& user : plan.Users) {
    if (user.ExtraChanged) {
      // The changed fields are taken from the planned bytes before the write, for the read-back.
      std::vector<FieldSpan> changed =
          ChangedFields(ExtraRecordLayout(), user.ExtraBase.Bytes, user.ExtraMine.Bytes);
      // The extra record is written first. A refusal throws, so later records are not written
      // while earlier writes stand.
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
      // The name index is updated per user, after that user's records were written.
      UpdateNameIndex(files.SystemDir, static_cast<uint16_t>(user.Record), user.UserMine,
                      user.ExtraMine);
    }
  }
  // A journal failure is reported once, after all writes.
  WarnJournalFailure(store, context);
  // A negative verifySeconds skips the read-back.
  if (verifySeconds >= 0) return verifier.Verify(context, verifySeconds);
  return kExitOk;
}

int ReportAndWrite(CliContext& context, const UserFiles& files, ChangePlan& plan,
                   const std::string& what, bool apply, int verifySeconds) {
  // Any refusal stops the whole plan; not even the change lines are printed.
  if (!plan.Refusals.empty()) {
    for (const std::string& refusal : plan.Refusals) {
      context.Err << "vuvivuda: " << what << ": " << refusal << '\n';
    }
    context.Err << "vuvivuda: " << what << ": refused; nothing was written\n";
    return kExitFindings;
  }
  // Change lines go to stdout, so a run without --apply still lists them.
  for (const std::string& change : plan.Changes) context.Out << change << '\n';
  if (!apply) {
    if (!plan.Changes.empty()) {
      context.Err << "vuvivuda: " << what << ": nothing written without --apply\n";
    }
    return kExitOk;
  }
  return WriteChangePlan(context, files, plan, verifySeconds);
}

}  // namespace vuvi::cli
