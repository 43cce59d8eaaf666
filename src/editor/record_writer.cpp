#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/merged_write.h"
#include "data/record_bytes.h"
#include "data/record_layout.h"
#include "data/write_check.h"
#include "editor/note_popup.h"
#include "editor/record_display.h"
#include "editor/record_loading.h"
#include "editor/session.h"
#include "input/value_format.h"
#include "platform/key_codes.h"
#include "screen/keys.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

std::string GoneText(const Session& session, const std::string& fileName) {
  return fileName + " is no longer in " + session.store.SystemDir + "; nothing was written.";
}

// The fields of a refused write that held unsaved values, with the values where they are texts.
std::vector<std::string> UnsavedValues(const StoreWrite& write, const Session& session) {
  const bool users = std::string(write.FileName) == "USERS.BBS";
  const std::span<const uint8_t> mine =
      users ? std::span<const uint8_t>(session.store.User.Bytes) : session.store.Extra.Bytes;
  const std::span<const uint8_t> base =
      users ? std::span<const uint8_t>(session.store.StoredUser().Bytes)
            : session.store.StoredExtra().Bytes;
  std::vector<std::string> values;
  for (const FieldSpan& field : users ? UserRecordLayout() : ExtraRecordLayout()) {
    const auto a = mine.subspan(field.Offset, field.Size),
               b = base.subspan(field.Offset, field.Size);
    if (std::equal(a.begin(), a.end(), b.begin())) continue;
    std::string text = field.Name;
    if (field.Type == FieldType::Text || field.Type == FieldType::Date ||
        field.Type == FieldType::Time) {
      text += " \"" + std::string(CountedView(mine, field.Offset, field.Capacity())) + "\"";
    }
    values.push_back(text);
  }
  return values;
}

// What the sysop learns of a write: refused, or fields overwritten.
std::vector<std::string> Notes(const Session& session, const StoreWrite& write) {
  std::vector<std::string> notes;
  const std::string fileName = write.FileName;
  const std::string number = IntToStr(static_cast<int32_t>(write.Record));
  switch (write.Write.Refusal) {
    case WriteRefusal::FileGone:
      notes.push_back(GoneText(session, fileName));
      break;
    case WriteRefusal::RecordMissing:
      notes.push_back(std::string(write.RecordName) + " " + number + " is no longer in " +
                      fileName + "; nothing was written.");
      break;
    case WriteRefusal::RecordMoved:
      notes.push_back(fileName + " record " + number +
                      " no longer holds this user: the user was moved or is gone (a maintenance "
                      "tool may have packed the file); nothing was written.");
      break;
    case WriteRefusal::LockTimedOut:
      notes.push_back(fileName + " record " + number +
                      " stayed locked by another program; nothing was written.");
      break;
    case WriteRefusal::None:
      break;
  }
  if (!write.Written()) {
    const std::vector<std::string> values = UnsavedValues(write, session);
    if (!values.empty()) {
      notes.push_back("Not saved:");
      for (const std::string& value : values) notes.push_back("  " + value);
    }
    return notes;
  }
  if (!write.Write.Merge.Overwritten.empty()) {
    notes.push_back("The BBS changed these fields of " + fileName + " record " + number +
                    " meanwhile;");
    notes.push_back("your values were saved over them:");
    AppendNameLines(notes, write.Write.Merge.Overwritten);
  }
  return notes;
}

// Another program held the record's lock for the whole wait: nothing was written. The sysop
// may try again (the values are still in the buffers) or give up.
bool TryAgainAfterLock(Session& session, const StoreWrite& write) {
  Screen& screen = session.screen;
  OpenNote(
      screen, " Error! ",
      {std::string(write.FileName) + " record " + IntToStr(static_cast<int32_t>(write.Record)) +
           " stayed locked by another program; nothing was written.",
       "", "Try again (Y/n)?"});
  bool again = false;
  for (;;) {
    const uint16_t code = GetKey(screen);
    if (code == key::F1) {
      if (screen.HelpHook) screen.HelpHook();
    } else if (code == key::Enter || code == 'Y' || code == 'y') {
      again = true;
      break;
    } else if (code == key::Esc || code == 'N' || code == 'n') {
      break;
    }
  }
  ClosePopup(screen);
  return again;
}

// Puts back on the page what the files hold after a refused write.
void ShowStored(Session& session) {
  // A user cut from the file was named by the refusal already: the last user is shown.
  const uint32_t onDisk = session.store.UsersOnDisk();
  if (onDisk > 0 && session.browse.CurrentRecord >= onDisk) {
    session.browse.CurrentRecord = static_cast<uint16_t>(onDisk - 1);
  }
  session.browse.LastShown = session.browse.CurrentRecord;
  LoadCurrentRecord(session);
  ShowRecord(session);
}

bool SaveWithRetry(Session& session, StoreWrite (UserStore::*save)(), CheckedFile file) {
  UserStore& store = session.store;
  const bool users = file == CheckedFile::Users;
  // The fields this save changes are read back later, in case another program undoes them.
  const std::vector<FieldSpan> changed =
      users ? ChangedFields(UserRecordLayout(), store.StoredUser().Bytes, store.User.Bytes)
            : ChangedFields(ExtraRecordLayout(), store.StoredExtra().Bytes, store.Extra.Bytes);
  StoreWrite write = (store.*save)();
  while (write.Write.Refusal == WriteRefusal::LockTimedOut) {
    if (!TryAgainAfterLock(session, write)) {
      // The sysop gave up: the page shows what the files hold.
      ShowStored(session);
      return false;
    }
    write = (session.store.*save)();
  }
  if (write.Written() && !write.Write.Unchanged) {
    RegisterWriteCheck(session, file, write.Record, changed,
                       users ? std::span<const uint8_t>(store.User.Bytes) : store.Extra.Bytes);
  }
  return ReportWrite(session, write, true);
}

}  // namespace

bool ReportWrite(Session& session, const StoreWrite& write, bool reloadAfterRefusal) {
  // What the BBS wrote is part of the record now: the page shows what is stored.
  if (write.Written() && write.Write.Merge.TookStored) ShowRecord(session);
  const std::vector<std::string> notes = Notes(session, write);
  if (!notes.empty()) ShowNote(session.screen, write.Written() ? " Saved " : " Error! ", notes);
  if (!write.Written() && reloadAfterRefusal) ShowStored(session);
  return write.Written();
}

void ShowMissingUser(Session& session, uint32_t n) {
  ShowNote(session.screen, " Error! ",
           {"User " + IntToStr(static_cast<int32_t>(n)) + " is no longer in USERS.BBS."});
}

bool UserFilesInPlace(Session& session) {
  const std::optional<std::string> gone = session.store.MissingFile();
  if (!gone) return true;
  ShowNote(session.screen, " Error! ", {GoneText(session, *gone)});
  return false;
}

bool WriteCurrentUser(Session& session) {
  return SaveWithRetry(session, &UserStore::SaveUser, CheckedFile::Users);
}

bool WriteCurrentExtra(Session& session) {
  return SaveWithRetry(session, &UserStore::SaveExtra, CheckedFile::Extra);
}

}  // namespace vuvi
