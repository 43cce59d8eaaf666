// vuvivuda undo: puts back the old values of the fields journal entries changed, through the
// merged record write; fields changed again since are left unless --force.

#include <algorithm>
#include <map>

#include "cli/commands.h"
#include "cli/user_files.h"
#include "data/change_journal.h"
#include "data/field_values.h"
#include "data/name_index.h"
#include "data/system_files.h"
#include "platform/record_file.h"
#include "platform/shared_log.h"

namespace vuvi::cli {
namespace {

using Bytes = std::vector<uint8_t>;
using RecordKey = std::pair<std::string, uint32_t>;  // file, record

// A record as read before the undo and as the undo makes it.
struct Working {
  // Base is the record as read before the undo: Mine is compared with it to decide whether to
  // write, and it is passed to the merged write as the state Mine was made from.
  Bytes Base;
  Bytes Mine;
};

std::span<const uint8_t> FieldBytes(const Bytes& record, const FieldSpan& field) {
  // The field must lie inside the record.
  return std::span<const uint8_t>(record).subspan(field.Offset, field.Size);
}

bool SameField(const Bytes& a, const Bytes& b, const FieldSpan& field) {
  const auto x = FieldBytes(a, field), y = FieldBytes(b, field);
  return std::equal(x.begin(), x.end(), y.begin());
}

// The record size comes from the length of the entry's After image.
Bytes ReadRecord(const std::string& dir, const RecordKey& key, size_t size) {
  const std::string path = ResolvePath(dir, key.first);
  RecordFile file;
  int error = 0;
  if (!file.OpenReadOnly(path, static_cast<uint32_t>(size), &error)) {
    throw CliError(path, "cannot be opened (run-time error " + std::to_string(error) + ")",
                   kExitCannotRead);
  }
  Bytes record(size);
  // A failed open exits as unreadable; a record missing from a file that did open counts as a
  // finding.
  if (!file.Read(key.second, record)) {
    throw CliError(path, "record " + std::to_string(key.second) + " is not in the file",
                   kExitFindings);
  }
  return record;
}

std::string Shown(const FieldSpan& field, const Bytes& record) {
  return FieldValueText(FieldValue(field, record));
}

// Plans the undo of one entry on its record's working copy; returns false when something of it
// is not undone (listed on err).
bool PlanUndo(const JournalEntry& entry, Working& record, bool force, CliContext& context) {
  const std::span<const FieldSpan> layout = JournalLayout(entry.File);
  const std::string where = "entry " + std::to_string(entry.Id) + ": " + entry.File + " record " +
                            std::to_string(entry.Record);
  // Records are never removed, so an appended user is marked deleted, and an appended extra record
  // is left as it is.
  if (entry.Appended()) {
    if (entry.File != "USERS.BBS") {
      context.Err << "vuvivuda: " << where
                  << ": an appended extra record has no deleted mark and records are never "
                     "removed; it stays\n";
      return false;
    }
    UserRecord user;
    // The bytes are copied into a UserRecord to set the attribute through its accessor, then
    // copied back.
    std::copy(record.Mine.begin(), record.Mine.end(), user.Bytes.begin());
    user.SetAttrib(user.Attrib() | attrib::kDeleted);
    record.Mine.assign(user.Bytes.begin(), user.Bytes.end());
    context.Out << where << ": new user marked deleted (records are never removed)\n";
    return true;
  }
  // A record that holds another user now (the file was packed) is not touched.
  if (const FieldSpan* name = FindField(layout, "Name");
      name != nullptr && entry.File != "SYSINFO.BBS") {
    // The name matches neither the entry's after nor its before image, so the record now holds
    // someone else and no field of this entry is undone.
    if (!SameField(record.Mine, entry.After, *name) &&
        !SameField(record.Mine, entry.Before, *name)) {
      context.Err << "vuvivuda: " << where << ": holds another user now ("
                  << Shown(*name, record.Mine) << "); nothing of it is undone\n";
      return false;
    }
  }
  bool whole = true;
  for (const JournalChange& change : entry.Changes) {
    const FieldSpan* field = FindField(layout, change.Field);
    // A field missing from the layout is skipped without a message and does not mark the undo as
    // partial.
    if (field == nullptr) continue;
    // Already at the old value: nothing to do, and nothing is printed.
    if (SameField(record.Mine, entry.Before, *field)) continue;  // already as before
    const bool untouched = SameField(record.Mine, entry.After, *field);
    // A field that differs from both images was changed later; only --force overwrites it.
    if (!untouched && !force) {
      context.Err << "vuvivuda: " << where << ": " << field->Name << " changed since (now "
                  << Shown(*field, record.Mine) << "); not put back (--force puts it back)\n";
      whole = false;
      continue;
    }
    context.Out << where << ": " << field->Name << ": " << Shown(*field, record.Mine) << " -> "
                << Shown(*field, entry.Before) << '\n';
    const auto old = FieldBytes(entry.Before, *field);
    // Written into Mine, so later (older) entries for the same record see this value as the
    // current one.
    std::copy(old.begin(), old.end(), record.Mine.begin() + field->Offset);
  }
  return whole;
}

void WriteUndone(const RecordKey& key, Working& record, UserStore& store, const UserFiles& files,
                 CliContext& context) {
  // SYSINFO.BBS has its own merged write; a journal entry is written only when write.Before is not
  // empty.
  if (key.first == "SYSINFO.BBS") {
    SystemInfo info, stored;
    std::copy(record.Mine.begin(), record.Mine.end(), info.Bytes.begin());
    std::copy(record.Base.begin(), record.Base.end(), stored.Bytes.begin());
    const MergedWrite write = WriteSystemInfo(files.SystemDir, info, stored, context.LockWaitMs);
    ThrowIfRefused({"SYSINFO.BBS", "record", 0, write}, ResolvePath(files.SystemDir, key.first));
    if (!write.Before.empty()) store.JournalWrite("SYSINFO.BBS", 0, write.Before, info.Bytes);
    return;
  }
  const bool users = key.first == "USERS.BBS";
  RecordFile& file = users ? store.UsersFile : store.ExtraFile;
  ThrowIfRefused(store.WriteRecord(users, key.second, record.Mine, record.Base), file.Path());
  if (users) {
    // The name index follows a name put back, as after any save.
    const uint32_t n = key.second;
    UserRecord user;
    std::copy(record.Mine.begin(), record.Mine.end(), user.Bytes.begin());
    // With no linked extra record, the name index gets an empty ExtraUserRecord.
    const ExtraUserRecord* extra = n < files.Users.size() ? LinkedExtra(files, n) : nullptr;
    UpdateNameIndex(files.SystemDir, static_cast<uint16_t>(n), user,
                    extra != nullptr ? *extra : ExtraUserRecord{});
  }
}

}  // namespace

int UndoEntries(CliContext& context, const UndoOptions& options) {
  const std::string dir = SystemDirOf(context);
  const std::string path = ResolvePath(dir, kJournalName);
  JournalContents journal = ReadJournal(path);
  // A non-zero Error is an errno value.
  if (journal.Error != 0) {
    throw CliError(path, "cannot be read: " + ErrnoText(journal.Error), kExitCannotRead);
  }
  std::vector<const JournalEntry*> chosen;
  for (uint64_t id : options.Ids) {
    const auto found = std::find_if(journal.Entries.begin(), journal.Entries.end(),
                                    [id](const JournalEntry& e) { return e.Id == id; });
    if (found == journal.Entries.end()) {
      throw CliError(path, "holds no entry " + std::to_string(id), kExitFindings);
    }
    // A repeated id is dropped by comparing entry pointers, so each entry is undone at most once.
    if (std::find(chosen.begin(), chosen.end(), &*found) == chosen.end()) chosen.push_back(&*found);
  }
  // Newest first, so that entries changing one field in turn put back the oldest value.
  std::sort(chosen.begin(), chosen.end(),
            [](const JournalEntry* a, const JournalEntry* b) { return a->Id > b->Id; });

  std::map<RecordKey, Working> records;
  bool whole = true;
  // For example, entry 5 changed City from A to B and entry 7 from B to C: entry 7 puts back B,
  // then entry 5 finds B equal to its After and puts back A.
  for (const JournalEntry* entry : chosen) {
    const RecordKey key{entry->File, entry->Record};
    // One working copy per file and record; the first entry that touches a record reads it.
    auto [at, added] = records.try_emplace(key);
    if (added) {
      at->second.Base = ReadRecord(dir, key, entry->After.size());
      at->second.Mine = at->second.Base;
    }
    // PlanUndo is called before the && so every entry is planned and reports, even after an
    // earlier one fell short.
    whole = PlanUndo(*entry, at->second, options.Force, context) && whole;
  }
  const bool anyChange = std::any_of(records.begin(), records.end(),
                                     [](const auto& r) { return r.second.Mine != r.second.Base; });
  if (!options.Apply) {
    if (anyChange) context.Err << "vuvivuda: undo: nothing written without --apply\n";
    // Without --apply nothing is written, but the exit code still tells whether every entry could
    // be fully undone.
    return whole ? kExitOk : kExitFindings;
  }
  const UserFiles files = ReadUserFiles(context, false);
  // WUSERS.BBS is opened for writing only when some record in it is to be undone.
  const bool extras = std::any_of(records.begin(), records.end(),
                                  [](const auto& r) { return r.first.first == "WUSERS.BBS"; });
  UserStore store = OpenStore(files, context, true, extras);
  std::string actor = "undo";
  // Lists every chosen id, newest first, for example "undo 7 5".
  for (const JournalEntry* entry : chosen) actor += " " + std::to_string(entry->Id);
  store.Actor = actor;
  for (auto& [key, record] : records) {
    // Only changed records are written, in map order, that is by file name and then by record
    // number.
    if (record.Mine != record.Base) WriteUndone(key, record, store, files, context);
  }
  // Called once, after all writes.
  WarnJournalFailure(store, context);
  return whole ? kExitOk : kExitFindings;
}

}  // namespace vuvi::cli
