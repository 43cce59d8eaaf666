/*
 * Runs the full-record form. kFields describes each of the 34 fields by screen position, record,
 * kind and accessors. EditRecord walks the field numbers by the exit each field editor leaves in
 * session.input.EditExit, wrapping past either end and switching pages when the walk crosses
 * between field 25 and field 26. EditField runs one field's editor and stores the result in the
 * session's buffers, and AfterField then redraws what depends on the name, password, birthday or
 * expiry. Nothing reaches the files until Esc is answered Yes.
 */
#include "editor/edit_mode.h"

#include <array>
#include <cstdint>
#include <string>

#include "data/name_index.h"
#include "editor/record_display.h"
#include "editor/record_loading.h"
#include "input/field_editors.h"
#include "input/value_format.h"
#include "screen/keys.h"
#include "screen/output.h"
#include "screen/pages.h"

namespace vuvi {
namespace {

// Must equal the number of entries in kFields: std::array fills missing entries with null
// accessors, which EditField would then call.
constexpr int kFieldCount = 34;
// Fields 26..34 belong to page 2, so field 25, the comment, is the last on page 1.
constexpr int kFirstPage2Field = 26;
// The value attribute; EditRecord sets the same low nibble in TextAttr when the form starts.
constexpr uint8_t kValueAttr = 0x0E;

// Letter and Sex have no accessors: EditField reads and writes session.Extra for them directly.
enum class Kind { Text, Number, Date, Time, Letter, Sex };

// One field of the form. Text and date/time fields go through GetText/SetText, number
// fields through GetNumber/SetNumber (values widened to 32 bits on the way out and stored
// back into the field's own width); the letter and sex fields have their own code below.
struct Field {
  int Column;
  int Row;
  bool InExtra;  // lives in the extra record: passed over when the user has none
  Kind Type;
  int MaxLen;  // text: longest text; number: field width
  int Width;   // text: screen cells
  // Only number fields use Min and Max; the other builders set both to 0.
  int32_t Min;
  int32_t Max;
  // TextField and DateTimeField set the text pair and NumberField the number pair; OwnEditorField
  // sets none.
  std::string (*GetText)(const Session&);
  void (*SetText)(Session&, const std::string&);
  int32_t (*GetNumber)(const Session&);
  void (*SetNumber)(Session&, int32_t);
};

constexpr Field TextField(int column, int row, bool inExtra, int maxLen, int width,
                          std::string (*get)(const Session&),
                          void (*set)(Session&, const std::string&)) {
  return {column, row, inExtra, Kind::Text, maxLen, width, 0, 0, get, set, nullptr, nullptr};
}

// Dates and times leave MaxLen and Width at 0; EditDateField and EditTimeField take only the
// position and the current text.
constexpr Field DateTimeField(int column, int row, bool inExtra, Kind kind,
                              std::string (*get)(const Session&),
                              void (*set)(Session&, const std::string&)) {
  return {column, row, inExtra, kind, 0, 0, 0, 0, get, set, nullptr, nullptr};
}

// Width fills both MaxLen and Width, and EditField hands EditNumber only Width.
constexpr Field NumberField(int column, int row, bool inExtra, int width, int32_t min, int32_t max,
                            int32_t (*get)(const Session&), void (*set)(Session&, int32_t)) {
  return {column, row, inExtra, Kind::Number, width, width, min, max, nullptr, nullptr, get, set};
}

// Always InExtra, so the default-protocol letter and the sex field are passed over for a user
// without an extra record.
constexpr Field OwnEditorField(int column, int row, Kind kind) {
  return {column, row, true, kind, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
}

// The 34 fields in editing order; index 0 is field 1.
const std::array<Field, kFieldCount> kFields = {{
    // Page 1.
    TextField(
        16, 2, false, 35, 35, [](const Session& s) { return s.User.Name(); },
        [](Session& s, const std::string& v) { s.User.SetName(v); }),
    TextField(
        16, 3, true, 35, 35, [](const Session& s) { return s.Extra.Alias(); },
        [](Session& s, const std::string& v) { s.Extra.SetAlias(v); }),
    TextField(
        16, 4, false, 25, 25, [](const Session& s) { return s.User.City(); },
        [](Session& s, const std::string& v) { s.User.SetCity(v); }),
    TextField(
        16, 5, false, 15, 15, [](const Session& s) { return s.User.Password(); },
        [](Session& s, const std::string& v) { s.User.SetPassword(v); }),
    NumberField(
        16, 6, false, 5, 0, 32500, [](const Session& s) -> int32_t { return s.User.Security(); },
        [](Session& s, int32_t v) { s.User.SetSecurity(static_cast<uint16_t>(v)); }),
    TextField(
        16, 8, false, 12, 12, [](const Session& s) { return s.User.HomePhone(); },
        [](Session& s, const std::string& v) { s.User.SetHomePhone(v); }),
    TextField(
        44, 8, false, 12, 12, [](const Session& s) { return s.User.DataPhone(); },
        [](Session& s, const std::string& v) { s.User.SetDataPhone(v); }),
    DateTimeField(
        16, 10, false, Kind::Date, [](const Session& s) { return s.User.LastDate(); },
        [](Session& s, const std::string& v) { s.User.SetLastDate(v); }),
    DateTimeField(
        44, 10, false, Kind::Time, [](const Session& s) { return s.User.LastTime(); },
        [](Session& s, const std::string& v) { s.User.SetLastTime(v); }),
    DateTimeField(
        16, 11, true, Kind::Date, [](const Session& s) { return s.Extra.FirstDate(); },
        [](Session& s, const std::string& v) { s.Extra.SetFirstDate(v); }),
    DateTimeField(
        44, 11, true, Kind::Time, [](const Session& s) { return s.Extra.FirstTime(); },
        [](Session& s, const std::string& v) { s.Extra.SetFirstTime(v); }),
    DateTimeField(
        16, 12, true, Kind::Date, [](const Session& s) { return s.Extra.BirthDate(); },
        [](Session& s, const std::string& v) { s.Extra.SetBirthDate(v); }),
    DateTimeField(
        16, 13, true, Kind::Date, [](const Session& s) { return s.Extra.ExpireDate(); },
        [](Session& s, const std::string& v) { s.Extra.SetExpireDate(v); }),
    NumberField(
        16, 15, false, 5, 0, 64500, [](const Session& s) -> int32_t { return s.User.Uploads(); },
        [](Session& s, int32_t v) { s.User.SetUploads(static_cast<uint16_t>(v)); }),
    NumberField(
        44, 15, false, 5, 0, 64500, [](const Session& s) -> int32_t { return s.User.UploadKb(); },
        [](Session& s, int32_t v) { s.User.SetUploadKb(static_cast<uint16_t>(v)); }),
    NumberField(
        16, 16, false, 5, 0, 64500, [](const Session& s) -> int32_t { return s.User.Downloads(); },
        [](Session& s, int32_t v) { s.User.SetDownloads(static_cast<uint16_t>(v)); }),
    NumberField(
        44, 16, false, 5, 0, 64500, [](const Session& s) -> int32_t { return s.User.DownloadKb(); },
        [](Session& s, int32_t v) { s.User.SetDownloadKb(static_cast<uint16_t>(v)); }),
    NumberField(
        16, 17, false, 5, 0, 64500, [](const Session& s) -> int32_t { return s.User.Calls(); },
        [](Session& s, int32_t v) { s.User.SetCalls(static_cast<uint16_t>(v)); }),
    NumberField(
        44, 17, false, 5, 0, 64500, [](const Session& s) -> int32_t { return s.User.MsgsPosted(); },
        [](Session& s, int32_t v) { s.User.SetMsgsPosted(static_cast<uint16_t>(v)); }),
    NumberField(
        16, 18, true, 8, 0, 99999999,
        [](const Session& s) -> int32_t { return s.Extra.TotalMinutes(); },
        [](Session& s, int32_t v) { s.Extra.SetTotalMinutes(v); }),
    NumberField(
        44, 18, true, 5, 0, 65000,
        [](const Session& s) -> int32_t { return s.Extra.BankMinutes(); },
        [](Session& s, int32_t v) { s.Extra.SetBankMinutes(static_cast<uint16_t>(v)); }),
    NumberField(
        16, 20, false, 5, -32000, 32000,
        [](const Session& s) -> int32_t { return s.User.TodayKb(); },
        [](Session& s, int32_t v) { s.User.SetTodayKb(static_cast<int16_t>(v)); }),
    NumberField(
        44, 20, false, 5, -32000, 32000,
        [](const Session& s) -> int32_t { return s.User.ElapsedMinutes(); },
        [](Session& s, int32_t v) { s.User.SetElapsedMinutes(static_cast<int16_t>(v)); }),
    NumberField(
        16, 21, true, 3, 0, 255, [](const Session& s) -> int32_t { return s.Extra.TodayCalls(); },
        [](Session& s, int32_t v) { s.Extra.SetTodayCalls(static_cast<uint8_t>(v)); }),
    TextField(
        16, 22, true, 79, 40, [](const Session& s) { return s.Extra.Comment(); },
        [](Session& s, const std::string& v) { s.Extra.SetComment(v); }),
    // Page 2.
    TextField(
        16, 5, true, 12, 12, [](const Session& s) { return s.Extra.ViewFile(); },
        [](Session& s, const std::string& v) { s.Extra.SetViewFile(v); }),
    TextField(
        16, 6, true, 8, 8, [](const Session& s) { return s.Extra.FirstMenu(); },
        [](Session& s, const std::string& v) { s.Extra.SetFirstMenu(v); }),
    TextField(
        16, 7, true, 8, 8, [](const Session& s) { return s.Extra.LanguageFile(); },
        [](Session& s, const std::string& v) { s.Extra.SetLanguageFile(v); }),
    NumberField(
        16, 8, false, 3, 12, 69, [](const Session& s) -> int32_t { return s.User.ScreenLength(); },
        [](Session& s, int32_t v) { s.User.SetScreenLength(static_cast<int16_t>(v)); }),
    NumberField(
        16, 10, false, 5, 0, 32000, [](const Session& s) -> int32_t { return s.User.Credit(); },
        [](Session& s, int32_t v) { s.User.SetCredit(static_cast<int16_t>(v)); }),
    NumberField(
        16, 11, false, 5, 0, 32000, [](const Session& s) -> int32_t { return s.User.Pending(); },
        [](Session& s, int32_t v) { s.User.SetPending(static_cast<int16_t>(v)); }),
    NumberField(
        16, 13, false, 5, 0, 32000,
        [](const Session& s) -> int32_t { return s.User.HighMsgRead(); },
        [](Session& s, int32_t v) { s.User.SetHighMsgRead(static_cast<uint16_t>(v)); }),
    OwnEditorField(16, 14, Kind::Letter),
    OwnEditorField(16, 15, Kind::Sex),
}};

// Field numbers are 1-based, since EditField indexes kFields[number - 1].
constexpr int kNameField = 1;
constexpr int kPasswordField = 4;
constexpr int kBirthdayField = 12;
constexpr int kExpirationField = 13;

// Example: field 25 gives page 1 and field 26 page 2; numbers are not range-checked.
int PageOfField(int field) {
  return field < kFirstPage2Field ? 1 : 2;
}

// The password rule: first character upper case, every other one lower case (ASCII only).
std::string PasswordCase(const std::string& text) {
  std::string out = text;
  // Example: "sECRET" becomes "Secret"; an empty password is left empty.
  for (size_t i = 0; i < out.size(); ++i) out[i] = i == 0 ? UpCaseAscii(out[i]) : LoCase(out[i]);
  return out;
}

// What follows the editor of the fields whose neighbours on the page depend on them.
void AfterField(Session& session, int number) {
  // Reached only after a field was really edited, since EditField returns before this for a
  // passed-over field.
  Screen& screen = session.screen;
  switch (number) {
    case kNameField: {
      // The capitalized name is read back from the record, so the screen and the extra record's
      // copy show exactly what is stored.
      session.User.SetName(CapitalizeName(session.User.Name()));
      const std::string name = session.User.Name();
      WriteAt(screen, 16, 2, kValueAttr, name);
      // The extra record repeats the owner's name; keeping it equal keeps the link valid.
      if (session.HasExtra()) session.Extra.SetName(name);
      break;
    }
    case kPasswordField: {
      session.User.SetPassword(PasswordCase(session.User.Password()));
      // Fifteen blanks, the password capacity, clear the old value first so a shorter password
      // leaves no stale stars; then one star per stored character is shown, never the text.
      WriteAt(screen, 16, 5, kValueAttr, std::string(15, ' '));
      WriteAt(screen, 16, 5, kValueAttr, std::string(session.User.Password().size(), '*'));
      break;
    }
    case kBirthdayField:
      // Three blanks clear the previous age before the new text, which AgeText works out from the
      // clock.
      WriteAt(screen, 44, 12, kValueAttr, "   ");
      WriteAt(screen, 44, 12, kValueAttr, AgeText(screen.clock, session.Extra.BirthDate()));
      break;
    case kExpirationField:
      // Four cells are cleared for the days-left text, one more than the age gets.
      WriteAt(screen, 44, 13, kValueAttr, "    ");
      WriteAt(screen, 44, 13, kValueAttr, DaysLeftText(screen.clock, session.Extra.ExpireDate()));
      break;
    default:
      break;
  }
}

// Runs the editor of one field and stores its result. Extra fields of a user without an
// extra record are passed over: EditExit keeps what the last editor left, so the walk goes
// on in the same direction.
void EditField(Session& session, int number) {
  // number must be 1..34; kFields is indexed without a check.
  const Field& field = kFields[number - 1];
  FieldInput& input = session.input;
  if (field.InExtra && !session.HasExtra()) {
    // Only a forward or backward walk can reach a passed-over field; anything else would
    // come back to the same field for ever.
    if (input.EditExit != kExitPrevious) input.EditExit = kExitNext;
    return;
  }
  Screen& screen = session.screen;
  switch (field.Type) {
    case Kind::Text:
      // The editor's result is stored whatever key ended it, so even an Esc exit keeps the typed
      // value in the buffer until the save question writes or reloads it.
      field.SetText(session, EditText(screen, input, field.Column, field.Row, field.MaxLen,
                                      field.Width, field.GetText(session)));
      break;
    case Kind::Number:
      // The setters narrow the 32-bit result to the field's width. The Min and Max in kFields lie
      // within those widths: 0..64500 for the uint16_t counters, -32000..32000 for TodayKb, and
      // 0..99999999 for TotalMinutes.
      field.SetNumber(session, EditNumber(screen, input, field.Column, field.Row, field.Width,
                                          field.Min, field.Max, field.GetNumber(session)));
      break;
    case Kind::Date:
      field.SetText(session,
                    EditDateField(screen, input, field.Column, field.Row, field.GetText(session)));
      break;
    case Kind::Time:
      field.SetText(session,
                    EditTimeField(screen, input, field.Column, field.Row, field.GetText(session)));
      break;
    case Kind::Letter: {
      const char letter = EditLetter(screen, input, field.Column, field.Row,
                                     static_cast<char>(session.Extra.DefaultProtocol()));
      // A blank answer stores 0 and a letter is stored upper case, so 'z' becomes 'Z'.
      session.Extra.SetDefaultProtocol(letter == ' ' ? 0
                                                     : static_cast<uint8_t>(UpCaseAscii(letter)));
      break;
    }
    case Kind::Sex: {
      const uint16_t attrib2 = session.Extra.Attrib2();
      const bool female =
          EditSex(screen, input, field.Column, field.Row, (attrib2 & attrib2::kFemale) != 0);
      // Only kFemale is set or cleared; the other Attrib2 bits keep their values.
      session.Extra.SetAttrib2(female ? attrib2 | attrib2::kFemale
                                      : attrib2 & static_cast<uint16_t>(~attrib2::kFemale));
      break;
    }
  }
  AfterField(session, number);
}

// Always redraws the whole page and record; EditRecord calls it only when the page actually
// changes.
void SwitchPage(Session& session, int page) {
  session.ScreenPage = static_cast<uint8_t>(page);
  ShowPage(session.screen, page, UsersOnDisk(session));
  ShowRecord(session);
}

// Yes: the user record, its extra record and its name index entry are written. A failed
// write of either record ends the program with a run-time error, so nothing is taken as
// saved that did not reach the file.
void SaveRecord(Session& session) {
  // The user record goes first, then the extra record only when the user has one, then the name
  // index entry built from both buffers.
  WriteCurrentUser(session);
  if (session.HasExtra()) WriteCurrentExtra(session);
  UpdateNameIndex(session.SystemDir, session.CurrentRecord, session.User, session.Extra);
}

}  // namespace

void EditRecord(Session& session) {
  Screen& screen = session.screen;
  FieldInput& input = session.input;

  // Key bar 5 shows while the form is open; each way out restores bar 1.
  ShowKeyBar(screen, 5);
  int field = 1;
  // Editing starts at the first field of the page on screen: field 1 on page 1, field 26 on page
  // 2.
  if (session.ScreenPage == 2) {
    field = kFirstPage2Field;
    // Should the first page 2 fields be passed over, the walk goes on forward.
    input.EditExit = kExitNext;
  }
  // Keeps the background nibble of TextAttr and sets the foreground nibble to the kValueAttr value
  // for the editors.
  screen.TextAttr = static_cast<uint8_t>((screen.TextAttr & 0xF0) | 0x0E);

  for (;;) {
    session.CurrentField = static_cast<uint8_t>(field);
    ShowClock(screen);
    EditField(session, field);

    // Any exit not listed leaves field unchanged, so the same field is edited again.
    switch (input.EditExit) {
      case kExitPrevious:
        --field;
        break;
      case kExitNext:
        ++field;
        break;
      case kExitEsc: {
        // Yes writes the buffers. No reloads the record from disk and redraws it, dropping the
        // edits. Cancel keeps the form on the same field.
        const uint8_t answer = AskConfirm(screen, kConfirmSave);
        if (answer == kAnswerYes) {
          SaveRecord(session);
        } else if (answer == kAnswerNo) {
          LoadCurrentRecord(session);
          ShowRecord(session);
        }
        // Any answer but Cancel leaves the form with the cursor hidden and parked at column 1, row
        // 1.
        if (answer != kAnswerCancel) {
          SetCursorShape(screen, kHiddenCursor);
          screen.CursorColumn = 1;
          screen.CursorRow = 1;
          ShowKeyBar(screen, 1);
          return;
        }
        break;
      }
      case kExitPgUp:
        // PgUp on page 1, like PgDn on page 2, does nothing, and the same field is edited again.
        if (session.ScreenPage == 2) {
          field = 1;
          SwitchPage(session, 1);
          // Set to Next so that, if the first field on the new page is passed over, the walk moves
          // forward, not back.
          input.EditExit = kExitNext;
        }
        break;
      case kExitPgDn:
        if (session.ScreenPage == 1) {
          field = kFirstPage2Field;
          SwitchPage(session, 2);
          input.EditExit = kExitNext;
        }
        break;
      default:
        break;
    }

    // Wrap: Previous from field 1 goes to field 34 on page 2, and Next from field 34 goes to field
    // 1.
    if (field < 1) field = kFieldCount;
    if (field > kFieldCount) field = 1;

    const int page = PageOfField(field);
    // Only a walk across the page boundary gets here with a different page, because PgUp and PgDn
    // have already switched.
    if (page != session.ScreenPage) {
      SwitchPage(session, page);
      // LastClockMinute is set to 61, which no clock minute from 0 to 59 equals.
      screen.LastClockMinute = 61;
      // The users-on-disk count is written again at column 17 of row 1 after the page redraw.
      WriteAt(screen, 17, 1, 0x0F, IntToStr(static_cast<int32_t>(UsersOnDisk(session))));
    }
  }
}

}  // namespace vuvi
