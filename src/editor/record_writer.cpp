#include <stdexcept>
#include <string>
#include <vector>

#include "data/merged_write.h"
#include "data/write_check.h"
#include "editor/record_display.h"
#include "editor/session.h"
#include "input/value_format.h"
#include "screen/keys.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

constexpr uint8_t kNoteAttr = 0x70;
constexpr size_t kNoteWidth = 66;

// Each text as lines of at most kNoteWidth characters, broken at the last blank that fits (a
// longer word, such as a path, is cut).
std::vector<std::string> Wrapped(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  for (std::string text : texts) {
    while (text.size() > kNoteWidth) {
      size_t cut = text.rfind(' ', kNoteWidth);
      if (cut == std::string::npos || cut == 0) cut = kNoteWidth;
      lines.push_back(text.substr(0, cut));
      text.erase(0, text[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(text);
  }
  return lines;
}

// A popup with the texts, left open until a key is pressed.
void ShowNote(Screen& screen, const char* title, const std::vector<std::string>& texts) {
  const std::vector<std::string> lines = Wrapped(texts);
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

std::string GoneText(const Session& session, const std::string& fileName) {
  return fileName + " is no longer in " + session.SystemDir + "; nothing was written.";
}

// What the sysop learns of a write: refused, written without the lock, fields overwritten.
std::vector<std::string> Notes(const Session& session, const MergedWrite& write,
                               const std::string& fileName, const std::string& recordName,
                               uint32_t n) {
  std::vector<std::string> notes;
  const std::string number = IntToStr(static_cast<int32_t>(n));
  switch (write.Refusal) {
    case WriteRefusal::FileGone:
      notes.push_back(GoneText(session, fileName));
      return notes;
    case WriteRefusal::RecordMissing:
      notes.push_back(recordName + " " + number + " is no longer in " + fileName +
                      "; nothing was written.");
      return notes;
    case WriteRefusal::None:
      break;
  }
  if (write.LockTimedOut) {
    notes.push_back(fileName + " record " + number + " stayed locked by another program;");
    notes.push_back("it was written without the lock.");
  }
  if (!write.Merge.Overwritten.empty()) {
    notes.push_back("The BBS changed these fields of " + fileName + " record " + number +
                    " meanwhile;");
    notes.push_back("your values were saved over them:");
    AppendNameLines(notes, write.Merge.Overwritten);
  }
  return notes;
}

bool Report(Session& session, const MergedWrite& write, const std::string& fileName,
            const std::string& recordName, uint32_t n) {
  // What the BBS wrote is part of the record now: the page shows what is stored.
  if (write.Merge.TookStored) ShowRecord(session);
  const std::vector<std::string> notes = Notes(session, write, fileName, recordName, n);
  if (!notes.empty()) ShowNote(session.screen, write.Written() ? " Saved " : " Error! ", notes);
  return write.Written();
}

}  // namespace

bool UserFilesInPlace(Session& session) {
  const std::pair<RecordFile*, const char*> files[] = {{&session.UsersFile, "USERS.BBS"},
                                                       {&session.ExtraFile, "WUSERS.BBS"},
                                                       {&session.LastReadFile, "LASTREAD.BBS"}};
  for (const auto& [file, name] : files) {
    if (file->FollowPath()) continue;
    ShowNote(session.screen, " Error! ", {GoneText(session, name)});
    return false;
  }
  return true;
}

bool WriteCurrentUser(Session& session) {
  const std::vector<FieldSpan> changed =
      ChangedFields(UserRecordLayout(), session.StoredUser.Bytes, session.User.Bytes);
  const MergedWrite write =
      WriteMergedRecord(session.UsersFile, session.CurrentRecord, UserRecordLayout(),
                        session.User.Bytes, session.StoredUser.Bytes, session.LockWaitMs);
  if (write.Written()) {
    RegisterWriteCheck(session, CheckedFile::Users, session.CurrentRecord, changed,
                       session.User.Bytes);
  }
  return Report(session, write, "USERS.BBS", "user", session.CurrentRecord);
}

bool WriteCurrentExtra(Session& session) {
  // A user without an extra record has nothing to write; reaching here is a program fault, and
  // writing at a negative record number would land far beyond the end of WUSERS.BBS.
  if (session.User.ExtraIndex() < 0) {
    throw std::logic_error("no extra record to write for user " +
                           std::to_string(session.CurrentRecord));
  }
  const auto n = static_cast<uint32_t>(session.User.ExtraIndex());
  const std::vector<FieldSpan> changed =
      ChangedFields(ExtraRecordLayout(), session.StoredExtra.Bytes, session.Extra.Bytes);
  const MergedWrite write =
      WriteMergedRecord(session.ExtraFile, n, ExtraRecordLayout(), session.Extra.Bytes,
                        session.StoredExtra.Bytes, session.LockWaitMs);
  if (write.Written()) {
    RegisterWriteCheck(session, CheckedFile::Extra, n, changed, session.Extra.Bytes);
  }
  return Report(session, write, "WUSERS.BBS", "extra record", n);
}

}  // namespace vuvi
