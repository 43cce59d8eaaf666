#include "commands/edit_mode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "data/name_index.h"
#include "data/new_user_record.h"
#include "data/record_rules.h"
#include "editor/record_display.h"
#include "editor/record_fields.h"
#include "editor/save_question.h"
#include "input/field_editors.h"
#include "input/value_format.h"
#include "screen/keys.h"
#include "screen/output.h"
#include "screen/pages.h"

namespace vuvi {
namespace {

constexpr int kNameField = 1;
constexpr int kPasswordField = 4;
constexpr int kBirthdayField = 12;
constexpr int kExpirationField = 13;

// What follows the editor of the fields whose neighbours on the page depend on them. The
// name and password rules apply only to a value the sysop changed: one passed over keeps its
// bytes as stored.
void AfterField(Session& session, int number, bool changed) {
  switch (number) {
    case kNameField: {
      if (changed) {
        UserStore& store = session.store;
        RenameUser(store.User, store.HasExtra() ? &store.Extra : nullptr,
                   CapitalizeName(store.User.Name()));
      }
      ShowField(session, EditField(kNameField), kValueAttr);
      break;
    }
    case kPasswordField:
      if (changed) session.store.User.SetPassword(PasswordCase(session.store.User.Password()));
      // Shown as stars again after it was edited in plain text.
      ShowField(session, EditField(kPasswordField), kValueAttr);
      break;
    case kBirthdayField:
      ShowAge(session);
      break;
    case kExpirationField:
      ShowDaysLeft(session);
      break;
    default:
      break;
  }
}

// Stores an editor's result only when it differs from the value the editor showed, so that a
// field passed over or re-entered unchanged keeps its stored bytes (a date that is no valid
// date, an empty time, the bytes behind a text) and the merged write keeps what the BBS wrote
// there meanwhile. Returns whether the field changed.
bool StoreText(Session& session, const RecordField& field, const std::string& shown,
               const std::string& edited) {
  if (edited == shown) return false;
  field.SetText(session, edited);
  return true;
}

bool StoreNumber(Session& session, const RecordField& field, int32_t shown, int32_t edited) {
  if (edited == shown) return false;
  field.SetNumber(session, edited);
  return true;
}

// Runs the editor of one field and stores its result. Extra fields of a user without an
// extra record are passed over: EditExit keeps what the last editor left, so the walk goes
// on in the same direction.
void EditOneField(Session& session, int number) {
  const RecordField& field = EditField(number);
  FieldInput& input = session.input;
  if (field.InExtra && !session.store.HasExtra()) {
    // Only a forward or backward walk can reach a passed-over field; anything else would
    // come back to the same field for ever.
    if (input.EditExit != kExitPrevious) input.EditExit = kExitNext;
    return;
  }
  Screen& screen = session.screen;
  const int column = field.Column, row = field.Row;
  bool changed = false;
  switch (field.Kind) {
    case FieldKind::Text: {
      const std::string text = field.GetText(session);
      changed =
          StoreText(session, field, text,
                    EditText(screen, input, column, row, field.MaxLength, field.EditWidth, text));
      break;
    }
    case FieldKind::Number: {
      const int32_t value = field.GetNumber(session);
      changed = StoreNumber(
          session, field, value,
          EditNumber(screen, input, column, row, field.EditWidth, field.Min, field.Max, value));
      break;
    }
    case FieldKind::Date: {
      // The editor shows the stored text as a date; what it returns for that shown date is
      // the unchanged value, whatever the stored text was.
      const std::string stored = field.GetText(session);
      changed = StoreText(session, field, StoredDate(ShownDate(stored)),
                          EditDateField(screen, input, column, row, stored));
      break;
    }
    case FieldKind::Time: {
      const std::string stored = field.GetText(session);
      changed = StoreText(session, field, NormalizeTime(stored),
                          EditTimeField(screen, input, column, row, stored));
      break;
    }
    case FieldKind::Letter: {
      // A blank is stored as no protocol; a letter upper-cased. The letter shown is the stored
      // one upper-cased, so a stored lower-case letter passed over is kept as it is.
      const auto storedLetter = [](char c) {
        return c == ' ' ? 0 : static_cast<int32_t>(static_cast<uint8_t>(UpCaseAscii(c)));
      };
      const char value = static_cast<char>(field.GetNumber(session));
      const char letter = EditLetter(screen, input, column, row, value);
      changed = StoreNumber(session, field, storedLetter(value), storedLetter(letter));
      break;
    }
    case FieldKind::Sex: {
      const int32_t value = field.GetNumber(session);
      changed = StoreNumber(session, field, value,
                            EditSex(screen, input, column, row, value != 0) ? 1 : 0);
      break;
    }
  }
  AfterField(session, number, changed);
}

}  // namespace

void EditRecord(Session& session, int startField) {
  Screen& screen = session.screen;
  FieldInput& input = session.input;

  ShowKeyBar(screen, kKeyBarEdit);
  int field = 1;
  if (session.browse.ScreenPage == 2) {
    field = kFirstPageTwoField;
    // Should the first page 2 fields be passed over, the walk goes on forward.
    input.EditExit = kExitNext;
  }
  if (startField >= 1 && startField <= kEditFieldCount) field = startField;
  // A click on another field of the page leaves the current one as Tab does and moves there.
  const ClickPlaces clickable(input, [&session](int column, int row) {
    const std::optional<int> clicked = EditFieldAt(session, column, row);
    return clicked && *clicked != session.browse.CurrentField;
  });
  screen.TextAttr = static_cast<uint8_t>((screen.TextAttr & 0xF0) | 0x0E);

  for (;;) {
    session.browse.CurrentField = static_cast<uint8_t>(field);
    ShowClock(screen);
    EditOneField(session, field);

    switch (input.EditExit) {
      case kExitPrevious:
        --field;
        break;
      case kExitNext:
        ++field;
        break;
      case kExitClick:
        field = EditFieldAt(session, screen.Mouse.Column, screen.Mouse.Row).value_or(field);
        // A passed-over field further on is walked past forward.
        input.EditExit = kExitNext;
        break;
      case kExitEsc: {
        // Asked whether or not anything changed. The name index follows a saved user only.
        const SaveOutcome saved = FinishRecordEdit(session, true, true);
        if (saved.Written) {
          UpdateNameIndex(session.store.SystemDir, session.browse.CurrentRecord, session.store.User,
                          session.store.Extra);
        }
        if (saved.Answer != kAnswerCancel) {
          SetCursorShape(screen, kHiddenCursor);
          screen.CursorColumn = 1;
          screen.CursorRow = 1;
          ShowKeyBar(screen, kKeyBarBrowse);
          return;
        }
        break;
      }
      case kExitPgUp:
        if (session.browse.ScreenPage == 2) {
          field = 1;
          ShowScreenPage(session, 1);
          input.EditExit = kExitNext;
        }
        break;
      case kExitPgDn:
        if (session.browse.ScreenPage == 1) {
          field = kFirstPageTwoField;
          ShowScreenPage(session, 2);
          input.EditExit = kExitNext;
        }
        break;
      default:
        break;
    }

    if (field < 1) field = kEditFieldCount;
    if (field > kEditFieldCount) field = 1;

    const int page = PageOfField(field);
    if (page != session.browse.ScreenPage) {
      ShowScreenPage(session, page);
      screen.LastClockMinute = 61;
      WriteAt(screen, 17, 1, 0x0F, IntToStr(static_cast<int32_t>(UsersOnDisk(session))));
    }
  }
}

}  // namespace vuvi
