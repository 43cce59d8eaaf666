#include "data/user_store.h"

#include <algorithm>
#include <stdexcept>

#include "data/record_layout.h"
#include "platform/errors.h"

namespace vuvi {

bool SameUserRecord(std::span<const uint8_t> onDisk, std::span<const uint8_t> base) {
  UserRecord disk, read;
  std::copy(onDisk.begin(), onDisk.end(), disk.Bytes.begin());
  std::copy(base.begin(), base.end(), read.Bytes.begin());
  return disk.NameView() == read.NameView();
}

bool SameExtraRecord(std::span<const uint8_t> onDisk, std::span<const uint8_t> base) {
  ExtraUserRecord disk, read;
  std::copy(onDisk.begin(), onDisk.end(), disk.Bytes.begin());
  std::copy(base.begin(), base.end(), read.Bytes.begin());
  return disk.UserIndex() == read.UserIndex() && disk.NameView() == read.NameView();
}

uint16_t UserStore::ReachableUsers() const {
  return static_cast<uint16_t>(std::min<uint32_t>(UsersOnDisk(), kMaxUsers));
}

void UserStore::MarkStored() {
  stored_user_ = User;
  stored_extra_ = Extra;
}

LoadReport UserStore::Load(uint16_t n, const std::function<void()>& beforeRepair) {
  LoadReport report;
  // A user file that maintenance renamed over or recreated is read where its name is now.
  UsersFile.FollowPath();
  ExtraFile.FollowPath();
  number_ = n;
  if (!UsersFile.Holds(n) || n >= UsersFile.Count()) {
    report.Problem = LoadReport::Failure::UserMissing;
    return report;
  }
  if (!UsersFile.Read(n, User.Bytes)) {
    report.Problem = LoadReport::Failure::UsersUnreadable;
    return report;
  }
  Extra = ExtraUserRecord{};
  stored_user_ = User;
  stored_extra_ = Extra;

  uint32_t extraCount = ExtraFile.Count();
  // The BBS registering a caller appends the user record first and its extra record a moment
  // later: a link to the record just past the end is given that moment.
  if (User.ExtraIndex() >= 0 && static_cast<uint32_t>(User.ExtraIndex()) == extraCount && Pause) {
    Pause(AppendWaitMs);
    extraCount = ExtraFile.Count();
  }
  const ExtraReader read = [this](uint32_t k, ExtraUserRecord& out) {
    return ExtraFile.Read(k, out.Bytes);
  };
  const UserReader readUser = [this](uint32_t u, UserRecord& out) {
    return u < UsersFile.Count() && UsersFile.Read(u, out.Bytes);
  };
  report.Link = PlanLink(User, n, extraCount, read, readUser, Extra, beforeRepair);
  const LinkPlan& plan = report.Link;
  if (plan.Step == LinkPlan::Action::ReadFailed) {
    report.Problem = LoadReport::Failure::ExtrasUnreadable;
    Extra = ExtraUserRecord{};
    return report;
  }
  if (!plan.Linked) Extra = ExtraUserRecord{};
  // The extra record as read is the base its repairs are merged against.
  stored_extra_ = Extra;
  ApplyLinkPlan(plan, User, n, Extra, DefaultColors);

  if (plan.Step == LinkPlan::Action::Relink) report.Writes.push_back(SaveExtra());
  if (plan.Step != LinkPlan::Action::Keep) report.Writes.push_back(SaveUser());
  if (plan.Step == LinkPlan::Action::Keep && plan.Linked && plan.SetColors) {
    report.Writes.push_back(SaveExtra());
  }
  return report;
}

StoreWrite UserStore::WriteRecord(bool users, uint32_t n, std::span<uint8_t> mine,
                                  std::span<uint8_t> base) {
  StoreWrite write{users ? "USERS.BBS" : "WUSERS.BBS", users ? "user" : "extra record", n, {}};
  write.Write = users ? WriteMergedRecord(UsersFile, n, UserRecordLayout(), mine, base, LockWaitMs,
                                          SameUserRecord)
                      : WriteMergedRecord(ExtraFile, n, ExtraRecordLayout(), mine, base, LockWaitMs,
                                          SameExtraRecord);
  if (!write.Write.Before.empty()) JournalWrite(write.FileName, n, write.Write.Before, mine);
  return write;
}

void UserStore::JournalWrite(const char* file, uint32_t n, std::span<const uint8_t> before,
                             std::span<const uint8_t> after) {
  if (!Journal.Kept()) return;
  JournalEntry entry = DescribeWrite(file, n, before, after);
  entry.Actor = Actor;
  if (const int err = Journal.Append(entry); err != 0) {
    JournalFailure = JournalFailureText(err, Journal.Path);
  }
}

StoreWrite UserStore::SaveUser() {
  return WriteRecord(true, number_, User.Bytes, stored_user_.Bytes);
}

StoreWrite UserStore::SaveExtra() {
  // A user without an extra record has nothing to write; writing at a negative record number
  // would land far beyond the end of WUSERS.BBS.
  if (User.ExtraIndex() < 0) {
    throw std::logic_error("no extra record to write for user " + std::to_string(number_));
  }
  return WriteRecord(false, static_cast<uint32_t>(User.ExtraIndex()), Extra.Bytes,
                     stored_extra_.Bytes);
}

std::optional<std::string> UserStore::MissingFile() {
  const std::pair<RecordFile*, const char*> files[] = {
      {&UsersFile, "USERS.BBS"}, {&ExtraFile, "WUSERS.BBS"}, {&LastReadFile, "LASTREAD.BBS"}};
  for (const auto& [file, name] : files) {
    if (!file->FollowPath()) return std::string(name);
  }
  return std::nullopt;
}

namespace {

// Cuts a file back to the size it had before an append, when the append got that far.
void CutBack(RecordFile& file, uint64_t size) {
  try {
    if (file.ByteSize() > size) file.TruncateTo(size);
  } catch (const RunTimeError&) {
    // The append's own failure is the one to report.
  }
}

}  // namespace

AppendOutcome UserStore::AppendUser(const UserRecord& user, const ExtraUserRecord& extra) {
  if (MissingFile()) return AppendOutcome::FilesGone;
  const uint32_t users = UsersFile.Count();
  const uint32_t extras = ExtraFile.Count();
  // Record numbers are 16-bit and ExtraIndex is signed: full files take no more users.
  if (users >= kMaxUsers || extras >= kMaxLinkableExtras) return AppendOutcome::Full;
  const bool withLastRead = LastReadFile.Count() == users;
  const uint64_t extraSize = ExtraFile.ByteSize(), lastReadSize = LastReadFile.ByteSize();

  User = user;
  Extra = extra;
  User.SetExtraIndex(static_cast<int16_t>(extras));
  Extra.SetUserIndex(static_cast<int16_t>(users));
  const LastReadRecord lastRead{};
  try {
    ExtraFile.Write(extras, Extra.Bytes);
    if (withLastRead) LastReadFile.Write(users, lastRead.Bytes);
    UsersFile.Write(users, User.Bytes);
  } catch (const RunTimeError&) {
    CutBack(ExtraFile, extraSize);
    if (withLastRead) CutBack(LastReadFile, lastReadSize);
    throw;
  }
  number_ = static_cast<uint16_t>(users);
  MarkStored();
  JournalWrite("WUSERS.BBS", extras, {}, Extra.Bytes);
  JournalWrite("USERS.BBS", users, {}, User.Bytes);
  return AppendOutcome::Added;
}

AppendOutcome UserStore::AppendExtra(const ExtraUserRecord& extra, StoreWrite& userWrite) {
  if (MissingFile()) return AppendOutcome::FilesGone;
  const uint32_t k = ExtraFile.Count();
  if (k >= kMaxLinkableExtras) return AppendOutcome::Full;
  const uint64_t extraSize = ExtraFile.ByteSize();
  ExtraUserRecord added = extra;
  added.SetName(User.Name());
  added.SetUserIndex(static_cast<int16_t>(number_));
  if (!ExtraFile.TryWrite(k, added.Bytes)) return AppendOutcome::DiskFull;
  Extra = added;
  stored_extra_ = added;
  User.SetExtraIndex(static_cast<int16_t>(k));
  try {
    userWrite = SaveUser();
  } catch (const RunTimeError&) {
    CutBack(ExtraFile, extraSize);
    throw;
  }
  if (!userWrite.Written()) {
    // The user was not linked: the record nobody points to is taken back.
    CutBack(ExtraFile, extraSize);
    User.SetExtraIndex(UserRecord::kNoExtra);
    Extra = ExtraUserRecord{};
    stored_extra_ = Extra;
  } else {
    JournalWrite("WUSERS.BBS", k, {}, added.Bytes);
  }
  return AppendOutcome::Added;
}

}  // namespace vuvi
