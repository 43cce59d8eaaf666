// vuvivuda check [--fix]: the consistency of the user files, user by user with the editor's own
// link check, and across the files. Read-only unless --fix, which makes exactly the repairs the
// editor makes when it loads each user, and rewrites disagreeing name index entries.
#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "cli/commands.h"
#include "cli/text_codec.h"
#include "cli/user_files.h"
#include "cli/write_verify.h"
#include "data/link_check.h"
#include "data/merged_write.h"
#include "data/name_index.h"
#include "data/system_files.h"
#include "data/user_store.h"
#include "data/write_check.h"
#include "platform/cp437.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace vuvi::cli {
namespace {

struct Finding {
  std::string Where;  // "USERS.BBS 3", "LASTREAD.BBS"
  std::string What;
  std::string Repair;  // what --fix does about it; empty = nothing
  // Not a fault of the files, only a repair the editor's load makes too (colours not set yet):
  // shown and made by --fix only.
  bool RepairOnly = false;
};

std::string Quoted(std::string_view cp437) {
  return "\"" + Cp437ToUtf8(cp437) + "\"";
}

std::string UserAt(uint32_t n) {
  return "USERS.BBS " + std::to_string(n);
}

std::string ExtraAt(uint32_t k) {
  return "WUSERS.BBS " + std::to_string(k);
}

// The state of the files as the check goes on: records as read, and as the repairs leave them.
struct CheckState {
  UserFiles Files;
  std::vector<UserRecord> Users;
  std::vector<ExtraUserRecord> Extras;
  std::vector<bool> UserChanged, ExtraChanged;
  std::vector<uint32_t> IndexEntriesToWrite;
  std::vector<Finding> Findings;
  std::array<uint8_t, 10> DefaultColors = kFallbackDefaultColors;

  void Add(std::string where, std::string what, std::string repair = "") {
    Findings.push_back({std::move(where), std::move(what), std::move(repair), false});
  }
  void AddRepair(std::string where, std::string what, std::string repair) {
    Findings.push_back({std::move(where), std::move(what), std::move(repair), true});
  }
};

void CheckPartialRecords(CheckState& state) {
  struct File {
    const char* Name;
    const FileSize& Size;
    uint32_t RecordSize;
  };
  const UserFiles& files = state.Files;
  const File list[] = {{"USERS.BBS", files.UsersSize, UserRecord::kSize},
                       {"WUSERS.BBS", files.ExtrasSize, ExtraUserRecord::kSize},
                       {"LASTREAD.BBS", files.LastReadSize, LastReadRecord::kSize},
                       {"NAMEIDX.BBS", files.NameIndexSize, NameIndexEntry::kSize}};
  for (const File& file : list) {
    const uint64_t rest = file.Size.Bytes % file.RecordSize;
    if (!file.Size.Exists || rest == 0) continue;
    state.Add(std::string(file.Name) + " " + std::to_string(file.Size.Bytes / file.RecordSize),
              "a partial record of " + std::to_string(rest) + " bytes at the end of the file");
  }
}

// Users whose ExtraIndex names the same extra record, in the files as read (before any repair).
void CheckSharedExtras(CheckState& state) {
  const UserFiles& files = state.Files;
  const uint32_t extraCount = static_cast<uint32_t>(files.Extras.size());
  std::vector<std::vector<uint32_t>> pointers(extraCount);
  for (uint32_t n = 0; n < files.Users.size(); ++n) {
    const int16_t index = files.Users[n].ExtraIndex();
    if (ClassifyExtraIndex(index, extraCount) == ExtraIndexKind::InRange) {
      pointers[static_cast<size_t>(index)].push_back(n);
    }
  }
  for (uint32_t k = 0; k < extraCount; ++k) {
    if (pointers[k].size() > 1) {
      std::string users;
      for (uint32_t n : pointers[k]) users += (users.empty() ? "" : ", ") + std::to_string(n);
      state.Add(ExtraAt(k), "users " + users + " all point to this extra record");
    }
  }
}

// The editor's load of user n, by the same plan: a link that holds is kept, one that names no
// record removed, a broken one moved to the first unowned extra record with the user's name or
// removed; unset colours get the defaults.
void CheckLink(CheckState& state, uint32_t n) {
  UserRecord& user = state.Users[n];
  const auto number = static_cast<uint16_t>(n);
  const uint32_t extraCount = static_cast<uint32_t>(state.Extras.size());
  const int16_t index = user.ExtraIndex();
  const ExtraReader read = [&state](uint32_t at, ExtraUserRecord& out) {
    out = state.Extras[at];
    return true;
  };
  const UserReader readUser = [&state](uint32_t at, UserRecord& out) {
    if (at >= state.Users.size()) return false;
    out = state.Users[at];
    return true;
  };
  ExtraUserRecord extra;
  const LinkPlan plan = PlanLink(user, number, extraCount, read, readUser, extra);
  if (plan.Kind == ExtraIndexKind::OutOfRange) {
    state.Add(UserAt(n),
              "ExtraIndex " + std::to_string(index) + " is not a record of WUSERS.BBS (" +
                  std::to_string(extraCount) + " records)",
              "ExtraIndex set to -1");
  } else if (plan.Broken) {
    const ExtraUserRecord& wrong = state.Extras[static_cast<size_t>(index)];
    const std::string why = wrong.UserIndex() != static_cast<int16_t>(number)
                                ? "belongs to user " + std::to_string(wrong.UserIndex())
                                : "holds the name " + Quoted(wrong.NameView());
    const std::string repair =
        plan.Step == LinkPlan::Action::Relink
            ? "relinked to extra record " + std::to_string(plan.Extra)
            : "link removed (no extra record holds the name " + Quoted(user.NameView()) + ")";
    state.Add(UserAt(n), "broken link: extra record " + std::to_string(index) + " " + why, repair);
  }
  if (plan.Linked && plan.SetColors) {
    state.AddRepair(ExtraAt(plan.Extra), "colours not set", "default colours written");
  }
  ApplyLinkPlan(plan, user, number, extra, state.DefaultColors);
  if (plan.Step != LinkPlan::Action::Keep) state.UserChanged[n] = true;
  if (plan.Linked && (plan.Step == LinkPlan::Action::Relink || plan.SetColors)) {
    state.Extras[plan.Extra] = extra;
    state.ExtraChanged[plan.Extra] = true;
  }
}

// Extra records no user links to once the links are repaired. One the repair itself relinked is
// only noted; one whose name exactly matches a single user without an extra record is given back
// to that user (the link set both ways); with several such users none is chosen.
void CheckOrphanExtras(CheckState& state) {
  const uint32_t extraCount = static_cast<uint32_t>(state.Extras.size());
  std::vector<bool> pointedAsRead(extraCount, false);
  for (const UserRecord& user : state.Files.Users) {
    const int16_t index = user.ExtraIndex();
    if (ClassifyExtraIndex(index, extraCount) == ExtraIndexKind::InRange) {
      pointedAsRead[static_cast<size_t>(index)] = true;
    }
  }
  std::vector<int64_t> linkedTo(extraCount, -1);
  for (uint32_t n = 0; n < state.Users.size(); ++n) {
    const int16_t index = state.Users[n].ExtraIndex();
    if (ClassifyExtraIndex(index, extraCount) == ExtraIndexKind::InRange) {
      linkedTo[static_cast<size_t>(index)] = n;
    }
  }
  for (uint32_t k = 0; k < extraCount; ++k) {
    const ExtraUserRecord& extra = state.Extras[k];
    const std::string what = (pointedAsRead[k] ? "no user's link to this extra record holds ("
                                               : "no user points to this extra record (") +
                             Quoted(extra.NameView()) + ")";
    if (linkedTo[k] >= 0) {
      if (!pointedAsRead[k]) {
        state.Add(ExtraAt(k), what, "taken by user " + std::to_string(linkedTo[k]) + "'s relink");
      }
      continue;
    }
    std::vector<uint32_t> candidates;
    for (uint32_t n = 0; n < state.Users.size() && !extra.NameView().empty(); ++n) {
      if (state.Users[n].ExtraIndex() == -1 && state.Users[n].NameView() == extra.NameView()) {
        candidates.push_back(n);
      }
    }
    if (candidates.size() != 1) {
      std::string note;
      if (candidates.size() > 1) {
        std::string users;
        for (uint32_t n : candidates) users += (users.empty() ? "" : ", ") + std::to_string(n);
        note = "; users " + users + " have that name and no extra record: not given to any";
      }
      state.Add(ExtraAt(k), what + note);
      continue;
    }
    const uint32_t n = candidates.front();
    state.Add(ExtraAt(k), what, "given back to user " + std::to_string(n));
    state.Users[n].SetExtraIndex(static_cast<int16_t>(k));
    state.Extras[k].SetUserIndex(static_cast<int16_t>(n));
    state.UserChanged[n] = true;
    state.ExtraChanged[k] = true;
    linkedTo[k] = n;
    CheckLink(state, n);  // the link now holds; the load's default colours, if unset
  }
}

void CheckDates(CheckState& state) {
  const auto check = [&state](const std::string& where, const char* field, std::string text) {
    if (!StoredDateAcceptable(text))
      state.Add(where, std::string(field) + " " + Quoted(text) + " is not a date");
  };
  const UserFiles& files = state.Files;
  for (uint32_t n = 0; n < files.Users.size(); ++n)
    check(UserAt(n), "LastDate", files.Users[n].LastDate());
  for (uint32_t k = 0; k < files.Extras.size(); ++k) {
    const ExtraUserRecord& extra = files.Extras[k];
    check(ExtraAt(k), "BirthDate", extra.BirthDate());
    check(ExtraAt(k), "FirstDate", extra.FirstDate());
    check(ExtraAt(k), "ExpireDate", extra.ExpireDate());
  }
}

void CheckDuplicateNames(CheckState& state) {
  std::map<std::string, uint32_t> first;
  const UserFiles& files = state.Files;
  for (uint32_t n = 0; n < files.Users.size(); ++n) {
    if (files.Users[n].NameView().empty()) continue;
    const auto [at, inserted] = first.emplace(UpperCase(files.Users[n].NameView()), n);
    if (!inserted) {
      state.Add(UserAt(n), "the same name as user " + std::to_string(at->second) + ": " +
                               Quoted(files.Users[n].NameView()));
    }
  }
}

// A USERS.BBS longer than record numbers reach is a finding of its own: the users past 65,535
// are not reached by the editor or this check.
void CheckUserCount(CheckState& state) {
  const uint64_t records = state.Files.UsersSize.Bytes / UserRecord::kSize;
  if (records > kMaxUsers) {
    state.Add("", "USERS.BBS holds " + std::to_string(records) +
                      " records; only the first 65,535 can be reached");
  }
}

void CheckLastRead(CheckState& state) {
  const FileSize& size = state.Files.LastReadSize;
  const uint64_t users = state.Files.UsersSize.Bytes / UserRecord::kSize;
  if (size.Directory) {
    state.Add("LASTREAD.BBS", "is a directory, not a file");
    return;
  }
  if (!size.Exists) {
    state.Add("LASTREAD.BBS", "missing, for " + std::to_string(users) + " users");
    return;
  }
  const uint64_t records = size.Bytes / LastReadRecord::kSize;
  if (records != users) {
    state.Add("LASTREAD.BBS", "holds " + std::to_string(records) + " records for " +
                                  std::to_string(users) + " users");
  }
}

// Entries compared with what the editor writes after a save, for the users as repaired.
void CheckNameIndex(CheckState& state) {
  if (!state.Files.NameIndexSize.Exists) return;
  const std::vector<uint8_t>& index = state.Files.NameIndex;
  const size_t entries = index.size() / NameIndexEntry::kSize;
  for (uint32_t n = 0; n < state.Users.size(); ++n) {
    const UserRecord& user = state.Users[n];
    const int16_t link = user.ExtraIndex();
    const ExtraUserRecord none{};
    const ExtraUserRecord& extra = link >= 0 ? state.Extras[static_cast<size_t>(link)] : none;
    const NameIndexEntry expected = MakeNameIndexEntry(user, extra);
    if (n >= entries) {
      state.IndexEntriesToWrite.push_back(n);
      continue;
    }
    const size_t at = n * NameIndexEntry::kSize;
    const uint32_t nameCrc = GetU32(index, at), aliasCrc = GetU32(index, at + 4);
    if (nameCrc == expected.NameCrc() && aliasCrc == expected.AliasCrc()) continue;
    state.IndexEntriesToWrite.push_back(n);
    state.Add("NAMEIDX.BBS " + std::to_string(n),
              nameCrc != expected.NameCrc()
                  ? "the name CRC does not match user " + std::to_string(n)
                  : "the alias CRC does not match user " + std::to_string(n),
              "entry rewritten");
  }
  if (entries < state.Users.size()) {
    state.Add("NAMEIDX.BBS",
              "holds " + std::to_string(entries) + " entries for " +
                  std::to_string(state.Users.size()) + " users",
              "missing entries written");
  }
}

void WriteRepairs(CheckState& state, CliContext& context, WriteVerifier& verifier) {
  const UserFiles& files = state.Files;
  const auto any = [](const std::vector<bool>& changed) {
    return std::find(changed.begin(), changed.end(), true) != changed.end();
  };
  UserStore store = OpenStore(files, context, any(state.UserChanged), any(state.ExtraChanged));
  for (uint32_t k = 0; k < state.Extras.size(); ++k) {
    if (!state.ExtraChanged[k]) continue;
    ExtraUserRecord base = files.Extras[k];
    std::vector<FieldSpan> changed =
        ChangedFields(ExtraRecordLayout(), base.Bytes, state.Extras[k].Bytes);
    ThrowIfRefused(store.WriteRecord(false, k, state.Extras[k].Bytes, base.Bytes),
                   store.ExtraFile.Path());
    verifier.Add(store.ExtraFile.Path(), k, std::move(changed), state.Extras[k].Bytes);
  }
  for (uint32_t n = 0; n < state.Users.size(); ++n) {
    if (!state.UserChanged[n]) continue;
    UserRecord base = files.Users[n];
    std::vector<FieldSpan> changed =
        ChangedFields(UserRecordLayout(), base.Bytes, state.Users[n].Bytes);
    ThrowIfRefused(store.WriteRecord(true, n, state.Users[n].Bytes, base.Bytes),
                   store.UsersFile.Path());
    verifier.Add(store.UsersFile.Path(), n, std::move(changed), state.Users[n].Bytes);
  }
  WarnJournalFailure(store, context);
  if (!state.IndexEntriesToWrite.empty()) {
    RecordFile index = OpenForWriting(files, "NAMEIDX.BBS", NameIndexEntry::kSize);
    for (uint32_t n : state.IndexEntriesToWrite) {
      const int16_t link = state.Users[n].ExtraIndex();
      const ExtraUserRecord none{};
      const ExtraUserRecord& extra = link >= 0 ? state.Extras[static_cast<size_t>(link)] : none;
      index.Write(n, MakeNameIndexEntry(state.Users[n], extra).Bytes);
    }
  }
}

// The BBS registering a caller appends the user record first and its extra record a moment
// later. A user linked to the record just past the end of WUSERS.BBS is given that moment, once
// per run, and the files are read again before any link counts as broken.
void WaitForExtrasBeingAppended(CheckState& state, const CliContext& context) {
  const auto extraCount = static_cast<int64_t>(state.Files.Extras.size());
  const bool waiting =
      std::any_of(state.Files.Users.begin(), state.Files.Users.end(),
                  [extraCount](const UserRecord& user) { return user.ExtraIndex() == extraCount; });
  if (!waiting) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(context.AppendWaitMs));
  state.Files = ReadUserFiles(context, true);
}

// Every check on the files as read into state.Files, with the repairs --fix would make applied
// to state.Users and state.Extras.
void RunChecks(CheckState& state) {
  state.Users = state.Files.Users;
  state.Extras = state.Files.Extras;
  state.UserChanged.assign(state.Users.size(), false);
  state.ExtraChanged.assign(state.Extras.size(), false);

  CheckPartialRecords(state);
  CheckUserCount(state);
  for (uint32_t n = 0; n < state.Users.size(); ++n) CheckLink(state, n);
  CheckSharedExtras(state);
  CheckOrphanExtras(state);
  CheckDates(state);
  CheckDuplicateNames(state);
  CheckLastRead(state);
  CheckNameIndex(state);
}

bool AnyFault(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& finding) { return !finding.RepairOnly; });
}

}  // namespace

int CheckFiles(CliContext& context, const CheckOptions& options) {
  CheckState state;
  state.Files = ReadUserFiles(context, true);
  WaitForExtrasBeingAppended(state, context);
  ExtraConfig config;
  try {
    if (ReadExtraConfig(context.WorkDir, config)) state.DefaultColors = config.DefaultColors();
  } catch (const RunTimeError& error) {
    throw CliError(error.File, "shorter than a WCONFIG.BBS record", kExitCannotRead);
  }
  RunChecks(state);

  WriteVerifier verifier;
  bool remain = AnyFault(state.Findings);
  if (options.Fix) {
    WriteRepairs(state, context, verifier);
    // What remains is what a check of the files as the repairs left them finds.
    CheckState after;
    after.Files = ReadUserFiles(context, true);
    after.DefaultColors = state.DefaultColors;
    RunChecks(after);
    remain = AnyFault(after.Findings);
  }
  for (const Finding& finding : state.Findings) {
    if (finding.RepairOnly && !options.Fix) continue;
    if (!finding.Where.empty()) context.Out << finding.Where << ": ";
    context.Out << finding.What;
    if (!finding.Repair.empty()) {
      context.Out << (options.Fix ? " (fixed: " : " (--fix: ") << finding.Repair << ")";
    }
    context.Out << '\n';
  }
  // Not a finding: who else has the files open, for the sysop to know before editing.
  const std::vector<std::string> holders =
      HolderLines({ResolvePath(state.Files.SystemDir, "USERS.BBS"),
                   ResolvePath(state.Files.SystemDir, "WUSERS.BBS")});
  for (const std::string& line : holders) context.Out << line << '\n';
  if (options.Fix && options.VerifySeconds >= 0 &&
      verifier.Verify(context, options.VerifySeconds) == kExitReverted) {
    return kExitReverted;
  }
  return remain ? kExitFindings : kExitOk;
}

}  // namespace vuvi::cli
