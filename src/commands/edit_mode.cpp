#include "commands/edit_mode.h"

#include <array>
#include <cstdint>
#include <string>

#include "data/name_index.h"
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

// The password rule: first character upper case, every other one lower case (ASCII only).
std::string PasswordCase(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) out[i] = i == 0 ? UpCaseAscii(out[i]) : LoCase(out[i]);
  return out;
}

// What follows the editor of the fields whose neighbours on the page depend on them.
void AfterField(Session& session, int number) {
  switch (number) {
    case kNameField: {
      UserStore& store = session.store;
      RenameUser(store.User, store.HasExtra() ? &store.Extra : nullptr,
                 CapitalizeName(store.User.Name()));
      ShowField(session, EditField(kNameField), kValueAttr);
      break;
    }
    case kPasswordField:
      session.store.User.SetPassword(PasswordCase(session.store.User.Password()));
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
  switch (field.Kind) {
    case FieldKind::Text:
      field.SetText(session, EditText(screen, input, column, row, field.MaxLength, field.EditWidth,
                                      field.GetText(session)));
      break;
    case FieldKind::Number:
      field.SetNumber(session, EditNumber(screen, input, column, row, field.EditWidth, field.Min,
                                          field.Max, field.GetNumber(session)));
      break;
    case FieldKind::Date:
      field.SetText(session, EditDateField(screen, input, column, row, field.GetText(session)));
      break;
    case FieldKind::Time:
      field.SetText(session, EditTimeField(screen, input, column, row, field.GetText(session)));
      break;
    case FieldKind::Letter: {
      // A blank is stored as no protocol; a letter upper-cased.
      const char letter =
          EditLetter(screen, input, column, row, static_cast<char>(field.GetNumber(session)));
      field.SetNumber(session, letter == ' ' ? 0 : static_cast<uint8_t>(UpCaseAscii(letter)));
      break;
    }
    case FieldKind::Sex:
      field.SetNumber(session, EditSex(screen, input, column, row, field.GetNumber(session) != 0));
      break;
  }
  AfterField(session, number);
}

}  // namespace

void EditRecord(Session& session) {
  Screen& screen = session.screen;
  FieldInput& input = session.input;

  ShowKeyBar(screen, kKeyBarEdit);
  int field = 1;
  if (session.ScreenPage == 2) {
    field = kFirstPageTwoField;
    // Should the first page 2 fields be passed over, the walk goes on forward.
    input.EditExit = kExitNext;
  }
  screen.TextAttr = static_cast<uint8_t>((screen.TextAttr & 0xF0) | 0x0E);

  for (;;) {
    session.CurrentField = static_cast<uint8_t>(field);
    ShowClock(screen);
    EditOneField(session, field);

    switch (input.EditExit) {
      case kExitPrevious:
        --field;
        break;
      case kExitNext:
        ++field;
        break;
      case kExitEsc: {
        // Asked whether or not anything changed. The name index follows a saved user only.
        const SaveOutcome saved = FinishRecordEdit(session, true, true);
        if (saved.Written) {
          UpdateNameIndex(session.store.SystemDir, session.CurrentRecord, session.store.User,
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
        if (session.ScreenPage == 2) {
          field = 1;
          ShowScreenPage(session, 1);
          input.EditExit = kExitNext;
        }
        break;
      case kExitPgDn:
        if (session.ScreenPage == 1) {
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
    if (page != session.ScreenPage) {
      ShowScreenPage(session, page);
      screen.LastClockMinute = 61;
      WriteAt(screen, 17, 1, 0x0F, IntToStr(static_cast<int32_t>(UsersOnDisk(session))));
    }
  }
}

}  // namespace vuvi
