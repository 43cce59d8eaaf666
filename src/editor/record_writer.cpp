#include "editor/record_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "editor/record_display.h"
#include "editor/session.h"
#include "input/value_format.h"
#include "platform/errors.h"
#include "screen/keys.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {

MergeResult MergeRecord(std::span<const FieldSpan> layout, std::span<const uint8_t> base,
                        std::span<const uint8_t> mine, std::span<uint8_t> stored) {
  MergeResult result;
  for (const FieldSpan& field : layout) {
    const auto range = [&field](auto bytes) { return bytes.subspan(field.Offset, field.Size); };
    const auto baseBytes = range(base), mineBytes = range(mine);
    const auto storedBytes = range(stored);
    if (std::equal(mineBytes.begin(), mineBytes.end(), baseBytes.begin())) continue;
    const bool storedChanged =
        !std::equal(storedBytes.begin(), storedBytes.end(), baseBytes.begin());
    const bool sameChange = std::equal(storedBytes.begin(), storedBytes.end(), mineBytes.begin());
    if (storedChanged && !sameChange) result.Overwritten.push_back(field.Name);
    std::copy(mineBytes.begin(), mineBytes.end(), storedBytes.begin());
  }
  result.TookStored = !std::equal(stored.begin(), stored.end(), mine.begin());
  return result;
}

namespace {

constexpr uint8_t kNoteAttr = 0x70;
constexpr size_t kNoteWidth = 66;

// One record write as it is going: which file, which record, and what the sysop should learn.
struct WriteJob {
  RecordFile& File;
  const char* FileName;
  uint32_t Record;
  std::span<uint8_t> Mine;
  std::span<uint8_t> Base;
  std::span<const FieldSpan> Layout;
  std::vector<std::string> Notes;
};

// A popup with the lines, left open until a key is pressed.
void ShowNote(Screen& screen, const char* title, const std::vector<std::string>& lines) {
  const int rows = static_cast<int>(lines.size()) + 1;
  OpenPopup(screen, 5, 8, 76, 9 + rows, title, kNoteAttr, kNoteAttr);
  screen.TextAttr = kNoteAttr;
  ClearWindow(screen);
  for (const std::string& line : lines) WriteLine(screen, line);
  PressAnyKey(screen, kNoteAttr);
  ClosePopup(screen);
}

// The names, comma separated, broken into lines of the popup's width.
void AppendNameLines(std::vector<std::string>& lines, const std::vector<const char*>& names) {
  std::string line = " ";
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name = names[i];
    if (i + 1 < names.size()) name += ",";
    if (line.size() > 1 && line.size() + 1 + name.size() > kNoteWidth) {
      lines.push_back(line);
      line = " ";
    }
    line += " " + name;
  }
  lines.push_back(line);
}

// The file its path names now, reopened when it was replaced; false when it is gone.
bool FollowPath(WriteJob& job) {
  switch (job.File.Identity()) {
    case FileIdentity::Same:
      return true;
    case FileIdentity::Replaced:
      if (job.File.Reopen()) return true;
      [[fallthrough]];
    case FileIdentity::Gone:
      break;
  }
  return false;
}

// Reads, merges and writes the record under its range lock. Returns false when it wrote
// nothing; the reason is in job.Notes.
bool MergeAndWrite(Session& session, WriteJob& job, MergeResult& merge) {
  if (!FollowPath(job)) {
    job.Notes.push_back(std::string(job.FileName) + " is no longer in " + session.SystemDir +
                        "; nothing was written.");
    return false;
  }
  if (!job.File.Holds(job.Record)) {
    const std::string what = job.File.RecordSize() == UserRecord::kSize ? "user " : "extra record ";
    job.Notes.push_back(what + IntToStr(static_cast<int32_t>(job.Record)) + " is no longer in " +
                        job.FileName + "; nothing was written.");
    return false;
  }

  const LockOutcome lock = job.File.LockRecord(job.Record, session.LockWaitMs);
  struct Unlock {
    RecordFile& file;
    uint32_t record;
    bool locked;
    ~Unlock() {
      if (locked) file.UnlockRecord(record);
    }
  } unlock{job.File, job.Record, lock == LockOutcome::Locked};
  if (lock == LockOutcome::TimedOut) {
    job.Notes.push_back(std::string(job.FileName) + " record " +
                        IntToStr(static_cast<int32_t>(job.Record)) +
                        " stayed locked by another program;");
    job.Notes.push_back("it was written without the lock.");
  }

  std::vector<uint8_t> stored(job.Mine.size());
  if (!job.File.Read(job.Record, stored)) throw RunTimeError(kErrDiskRead, "read", job.File.Path());
  merge = MergeRecord(job.Layout, job.Base, job.Mine, stored);
  job.File.Write(job.Record, stored);
  std::copy(stored.begin(), stored.end(), job.Mine.begin());
  std::copy(stored.begin(), stored.end(), job.Base.begin());
  return true;
}

bool WriteRecord(Session& session, WriteJob job) {
  MergeResult merge;
  const bool written = MergeAndWrite(session, job, merge);
  if (!merge.Overwritten.empty()) {
    job.Notes.push_back("The BBS changed these fields of " + std::string(job.FileName) +
                        " record " + IntToStr(static_cast<int32_t>(job.Record)) + " meanwhile;");
    job.Notes.push_back("your values were saved over them:");
    AppendNameLines(job.Notes, merge.Overwritten);
  }
  // What the BBS wrote is part of the record now: the page shows what is stored.
  if (merge.TookStored) ShowRecord(session);
  if (!job.Notes.empty()) ShowNote(session.screen, written ? " Saved " : " Error! ", job.Notes);
  return written;
}

}  // namespace

bool WriteCurrentUser(Session& session) {
  return WriteRecord(session, WriteJob{session.UsersFile,
                                       "USERS.BBS",
                                       session.CurrentRecord,
                                       session.User.Bytes,
                                       session.StoredUser.Bytes,
                                       UserRecordLayout(),
                                       {}});
}

bool WriteCurrentExtra(Session& session) {
  // A user without an extra record has nothing to write; reaching here is a program fault, and
  // writing at a negative record number would land far beyond the end of WUSERS.BBS.
  if (session.User.ExtraIndex() < 0) {
    throw std::logic_error("no extra record to write for user " +
                           std::to_string(session.CurrentRecord));
  }
  return WriteRecord(session, WriteJob{session.ExtraFile,
                                       "WUSERS.BBS",
                                       static_cast<uint32_t>(session.User.ExtraIndex()),
                                       session.Extra.Bytes,
                                       session.StoredExtra.Bytes,
                                       ExtraRecordLayout(),
                                       {}});
}

}  // namespace vuvi
