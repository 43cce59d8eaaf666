#pragma once
// Changes to users given as JSON entries ({"Record": n, "User": {...}, "Extra": {...}}), the
// shape export writes: every entry checked by the field and record rules before anything is
// written, then written record by record through the user store. Import, set and the other
// admin subcommands all change users this way.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/user_files.h"

namespace vuvi::cli {

// One user's records as read and as the change wants them.
struct PendingUser {
  uint32_t Record = 0;
  UserRecord UserBase, UserMine;
  std::optional<uint32_t> ExtraRecord;
  ExtraUserRecord ExtraBase, ExtraMine;
  bool UserChanged = false;
  bool ExtraChanged = false;
  bool NameIndexChanged = false;  // name, alias or link changed
};

struct ChangePlan {
  std::vector<PendingUser> Users;
  std::vector<std::string> Changes;   // "12 Sanna Nyström: Security 20 -> 99"
  std::vector<std::string> Refusals;  // "line 4: 12 Sanna Nyström: City: longer than ..."
};

// "12 Sanna Nyström": how change lines and refusals name a user.
std::string UserLabel(const UserRecord& user, uint32_t n);

class ChangePlanner {
 public:
  // The line a value of the entry stands on, by its JSON pointer inside the entry ("" for the
  // entry itself, "/User/City"); 0 when it is not known.
  using LineOf = std::function<int(const std::string& pointer)>;

  explicit ChangePlanner(const UserFiles& files)
      : files_(files), seen_(files.Users.size(), false) {}

  // Plans one entry. A partial entry (not every user field) that gives a Name different from
  // the record's is refused unless renames are allowed: the file may have been renumbered since
  // the entry was written. A full entry must match the record's ExtraRecord.
  void AddEntry(const nlohmann::ordered_json& entry, const LineOf& lineOf, bool allowRename);
  void Refuse(int line, const std::string& why);

  ChangePlan& Plan() { return plan_; }

 private:
  void RefuseAt(const std::string& pointer, const std::string& why);
  void CheckUserRules(const nlohmann::ordered_json& fields, bool linkHeld, PendingUser& user);
  void PlanExtra(const nlohmann::ordered_json& entry, PendingUser& user);
  bool ApplyFields(const std::string& at, std::optional<uint32_t> extraRecord,
                   const nlohmann::ordered_json& fields, const FieldLookup& codecs,
                   std::span<uint8_t> record, bool& nameIndexChanged);
  // How messages name the user of the entry ("12 Sanna Nyström"), and the start of a message
  // about one of its fields ("12 Sanna Nyström: extra record 3: "); made only for a message.
  std::string Who() const;
  std::string FieldWho(std::optional<uint32_t> extraRecord) const;

  const UserFiles& files_;
  const FieldLookup userFields_{UserRecordLayout()};
  const FieldLookup extraFields_{ExtraRecordLayout()};
  ChangePlan plan_;
  std::vector<bool> seen_;  // by record number
  const LineOf* line_of_ = nullptr;
  uint32_t record_ = 0;         // the user of the entry being planned
  std::vector<uint8_t> trial_;  // a record's bytes as a value would make them
};

// Writes the plan through the user store: extra record first, then the user, then the name
// index. A refused write ends the run (CliError); fields the BBS changed meanwhile are named on
// stderr. verifySeconds >= 0 reads the writes back after that long (exit code 6 when one was
// written over).
int WriteChangePlan(CliContext& context, const UserFiles& files, ChangePlan& plan,
                    int verifySeconds);

// Prints the refusals (exit code 1), or the change lines; writes when apply, else says that
// nothing was written. what: the subcommand or file named in the messages.
int ReportAndWrite(CliContext& context, const UserFiles& files, ChangePlan& plan,
                   const std::string& what, bool apply, int verifySeconds);

}  // namespace vuvi::cli
