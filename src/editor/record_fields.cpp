/*
 * Describes every user-record field on the two screen pages as a RecordField. Each entry holds its
 * edit number, page, column and row, shown and edit widths, and whether it lives in the extra
 * record. It also holds its kind, its limits, a topic number, getters and setters, and a schema
 * name. The small constexpr builders fill the aggregate in member order for the common kinds.
 * Callers find fields by page (PageFields), by edit number (EditField, PageOfField) or by screen
 * cell (EditFieldAt). ShownValue and ShowField turn an entry into the text drawn at its place.
 * Page one holds numbers 1 to 25, page two continues from 26. The page-two name carries number 0
 * and is never an edit target.
 */
#include "editor/record_fields.h"

#include <algorithm>
#include <array>

#include "input/value_format.h"
#include "screen/output.h"

namespace vuvi {
namespace {

using GetText = std::string (*)(const Session&);
using SetText = void (*)(Session&, const std::string&);
using GetNumber = int32_t (*)(const Session&);
using SetNumber = void (*)(Session&, int32_t);

// The width serves both as the shown width and as the edit width. Min and max are 0, and the
// numeric accessors stay null. A ShownText left null means ShownValue uses the stored text
// unchanged.
constexpr RecordField Text(uint8_t number, const char* schema, uint8_t page, int column, int row,
                           bool inExtra, int maxLength, int width, uint16_t topic, GetText get,
                           SetText set, GetText shown = nullptr) {
  return {number, page, column, row, width, width,   inExtra, FieldKind::Text, maxLength,
          0,      0,    topic,  get, set,   nullptr, nullptr, shown,           schema};
}

// Always on page 1, 8 cells for a date and 5 for a time. The length limit is 0, and text accessors
// carry the value.
constexpr RecordField DateOrTime(uint8_t number, const char* schema, int column, int row,
                                 bool inExtra, FieldKind kind, uint16_t topic, GetText get,
                                 SetText set) {
  const int width = kind == FieldKind::Date ? 8 : 5;
  return {number, 1, column, row, width, width,   inExtra, kind,    0,
          0,      0, topic,  get, set,   nullptr, nullptr, nullptr, schema};
}

// The length limit equals the width, so Security (width 5) takes up to 5 characters within its
// range of 0 to 32500. Only the numeric accessors are set.
constexpr RecordField Number(uint8_t number, const char* schema, uint8_t page, int column, int row,
                             bool inExtra, int width, int32_t min, int32_t max, uint16_t topic,
                             GetNumber get, SetNumber set) {
  return {number, page, column, row,     width,   width, inExtra, FieldKind::Number, width,
          min,    max,  topic,  nullptr, nullptr, get,   set,     nullptr,           schema};
}

// Used for the Letter and Sex kinds. They always sit on page 2 at column 16 and always live in the
// extra record. Their value passes through the numeric accessors with no limits.
constexpr RecordField OwnEditor(uint8_t number, const char* schema, int row, int width,
                                FieldKind kind, uint16_t topic, GetNumber get, SetNumber set) {
  return {number, 2, 16,    row,     width,   width, true, kind,    0,
          0,      0, topic, nullptr, nullptr, get,   set,  nullptr, schema};
}

// clang-format off
const std::array<RecordField, 25> kPageOne = {{
    Text(1, "Name", 1, 16, 2, false, 35, 35, 9,
         [](const Session& s) { return s.store.User.Name(); },
         [](Session& s, const std::string& v) { s.store.User.SetName(v); }),
    Text(2, "Extra.Alias", 1, 16, 3, true, 35, 35, 10,
         [](const Session& s) { return s.store.Extra.Alias(); },
         [](Session& s, const std::string& v) { s.store.Extra.SetAlias(v); }),
    Text(3, "City", 1, 16, 4, false, 25, 25, 12,
         [](const Session& s) { return s.store.User.City(); },
         [](Session& s, const std::string& v) { s.store.User.SetCity(v); }),
    Text(4, "Password", 1, 16, 5, false, 15, 15, 11,
         [](const Session& s) { return s.store.User.Password(); },
         [](Session& s, const std::string& v) { s.store.User.SetPassword(v); },
         // While it is not being edited the password shows as one star per character.
         [](const Session& s) { return std::string(s.store.User.Password().size(), '*'); }),
    Number(5, "Security", 1, 16, 6, false, 5, 0, 32500, 26,
           [](const Session& s) -> int32_t { return s.store.User.Security(); },
           [](Session& s, int32_t v) { s.store.User.SetSecurity(static_cast<uint16_t>(v)); }),
    Text(6, "HomePhone", 1, 16, 8, false, 12, 12, 15,
         [](const Session& s) { return s.store.User.HomePhone(); },
         [](Session& s, const std::string& v) { s.store.User.SetHomePhone(v); }),
    Text(7, "DataPhone", 1, 44, 8, false, 12, 12, 14,
         [](const Session& s) { return s.store.User.DataPhone(); },
         [](Session& s, const std::string& v) { s.store.User.SetDataPhone(v); }),
    DateOrTime(8, "LastDate", 16, 10, false, FieldKind::Date, 20,
               [](const Session& s) { return s.store.User.LastDate(); },
               [](Session& s, const std::string& v) { s.store.User.SetLastDate(v); }),
    DateOrTime(9, "LastTime", 44, 10, false, FieldKind::Time, 21,
               [](const Session& s) { return s.store.User.LastTime(); },
               [](Session& s, const std::string& v) { s.store.User.SetLastTime(v); }),
    DateOrTime(10, "Extra.FirstDate", 16, 11, true, FieldKind::Date, 18,
               [](const Session& s) { return s.store.Extra.FirstDate(); },
               [](Session& s, const std::string& v) { s.store.Extra.SetFirstDate(v); }),
    DateOrTime(11, "Extra.FirstTime", 44, 11, true, FieldKind::Time, 19,
               [](const Session& s) { return s.store.Extra.FirstTime(); },
               [](Session& s, const std::string& v) { s.store.Extra.SetFirstTime(v); }),
    DateOrTime(12, "Extra.BirthDate", 16, 12, true, FieldKind::Date, 16,
               [](const Session& s) { return s.store.Extra.BirthDate(); },
               [](Session& s, const std::string& v) { s.store.Extra.SetBirthDate(v); }),
    DateOrTime(13, "Extra.ExpireDate", 16, 13, true, FieldKind::Date, 74,
               [](const Session& s) { return s.store.Extra.ExpireDate(); },
               [](Session& s, const std::string& v) { s.store.Extra.SetExpireDate(v); }),
    Number(14, "Uploads", 1, 16, 15, false, 5, 0, 64500, 28,
           [](const Session& s) -> int32_t { return s.store.User.Uploads(); },
           [](Session& s, int32_t v) { s.store.User.SetUploads(static_cast<uint16_t>(v)); }),
    Number(15, "UploadKb", 1, 44, 15, false, 5, 0, 64500, 29,
           [](const Session& s) -> int32_t { return s.store.User.UploadKb(); },
           [](Session& s, int32_t v) { s.store.User.SetUploadKb(static_cast<uint16_t>(v)); }),
    Number(16, "Downloads", 1, 16, 16, false, 5, 0, 64500, 30,
           [](const Session& s) -> int32_t { return s.store.User.Downloads(); },
           [](Session& s, int32_t v) { s.store.User.SetDownloads(static_cast<uint16_t>(v)); }),
    Number(17, "DownloadKb", 1, 44, 16, false, 5, 0, 64500, 31,
           [](const Session& s) -> int32_t { return s.store.User.DownloadKb(); },
           [](Session& s, int32_t v) { s.store.User.SetDownloadKb(static_cast<uint16_t>(v)); }),
    Number(18, "Calls", 1, 16, 17, false, 5, 0, 64500, 27,
           [](const Session& s) -> int32_t { return s.store.User.Calls(); },
           [](Session& s, int32_t v) { s.store.User.SetCalls(static_cast<uint16_t>(v)); }),
    Number(19, "MsgsPosted", 1, 44, 17, false, 5, 0, 64500, 24,
           [](const Session& s) -> int32_t { return s.store.User.MsgsPosted(); },
           [](Session& s, int32_t v) { s.store.User.SetMsgsPosted(static_cast<uint16_t>(v)); }),
    Number(20, "Extra.TotalMinutes", 1, 16, 18, true, 8, 0, 99999999, 39,
           [](const Session& s) -> int32_t { return s.store.Extra.TotalMinutes(); },
           [](Session& s, int32_t v) { s.store.Extra.SetTotalMinutes(v); }),
    Number(21, "Extra.BankMinutes", 1, 44, 18, true, 5, 0, 65000, 38,
           [](const Session& s) -> int32_t { return s.store.Extra.BankMinutes(); },
           [](Session& s, int32_t v) { s.store.Extra.SetBankMinutes(static_cast<uint16_t>(v)); }),
    Number(22, "TodayKb", 1, 16, 20, false, 5, -32000, 32000, 32,
           [](const Session& s) -> int32_t { return s.store.User.TodayKb(); },
           [](Session& s, int32_t v) { s.store.User.SetTodayKb(static_cast<int16_t>(v)); }),
    Number(23, "ElapsedMinutes", 1, 44, 20, false, 5, -32000, 32000, 33,
           [](const Session& s) -> int32_t { return s.store.User.ElapsedMinutes(); },
           [](Session& s, int32_t v) { s.store.User.SetElapsedMinutes(static_cast<int16_t>(v)); }),
    Number(24, "Extra.TodayCalls", 1, 16, 21, true, 3, 0, 255, 60,
           [](const Session& s) -> int32_t { return s.store.Extra.TodayCalls(); },
           [](Session& s, int32_t v) { s.store.Extra.SetTodayCalls(static_cast<uint8_t>(v)); }),
    // The comment is edited 40 cells wide (scrolling through its 79 characters) and shown with
    // its first 39.
    RecordField{25, 1, 16, 22, 39, 40, true, FieldKind::Text, 79, 0, 0, 40,
                [](const Session& s) { return s.store.Extra.Comment(); },
                [](Session& s, const std::string& v) { s.store.Extra.SetComment(v); },
                nullptr, nullptr,
                [](const Session& s) { return s.store.Extra.Comment().substr(0, 39); },
                "Extra.Comment"},
}};

// Entry 0 is the display-only name, with a null setter and number 0. EditField and EditFieldAt
// both step around it, so its place at index 0 must stay.
const std::array<RecordField, 10> kPageTwo = {{
    // The owner's name heads page 2; it is edited on page 1.
    Text(0, "Name", 2, 16, 3, false, 35, 35, 0,
         [](const Session& s) { return s.store.User.Name(); }, nullptr),
    Text(26, "Extra.ViewFile", 2, 16, 5, true, 12, 12, 17,
         [](const Session& s) { return s.store.Extra.ViewFile(); },
         [](Session& s, const std::string& v) { s.store.Extra.SetViewFile(v); }),
    Text(27, "Extra.FirstMenu", 2, 16, 6, true, 8, 8, 37,
         [](const Session& s) { return s.store.Extra.FirstMenu(); },
         [](Session& s, const std::string& v) { s.store.Extra.SetFirstMenu(v); }),
    Text(28, "Extra.LanguageFile", 2, 16, 7, true, 8, 8, 65,
         [](const Session& s) { return s.store.Extra.LanguageFile(); },
         [](Session& s, const std::string& v) { s.store.Extra.SetLanguageFile(v); }),
    Number(29, "ScreenLength", 2, 16, 8, false, 3, 12, 69, 34,
           [](const Session& s) -> int32_t { return s.store.User.ScreenLength(); },
           [](Session& s, int32_t v) { s.store.User.SetScreenLength(static_cast<int16_t>(v)); }),
    Number(30, "Credit", 2, 16, 10, false, 5, 0, 32000, 22,
           [](const Session& s) -> int32_t { return s.store.User.Credit(); },
           [](Session& s, int32_t v) { s.store.User.SetCredit(static_cast<int16_t>(v)); }),
    Number(31, "Pending", 2, 16, 11, false, 5, 0, 32000, 23,
           [](const Session& s) -> int32_t { return s.store.User.Pending(); },
           [](Session& s, int32_t v) { s.store.User.SetPending(static_cast<int16_t>(v)); }),
    Number(32, "HighMsgRead", 2, 16, 13, false, 5, 0, 32000, 25,
           [](const Session& s) -> int32_t { return s.store.User.HighMsgRead(); },
           [](Session& s, int32_t v) { s.store.User.SetHighMsgRead(static_cast<uint16_t>(v)); }),
    OwnEditor(33, "Extra.DefaultProtocol", 14, 1, FieldKind::Letter, 75,
              [](const Session& s) -> int32_t { return s.store.Extra.DefaultProtocol(); },
              [](Session& s, int32_t v) { s.store.Extra.SetDefaultProtocol(static_cast<uint8_t>(v)); }),
    OwnEditor(34, "Extra.Attrib2", 15, 6, FieldKind::Sex, 55,
              [](const Session& s) -> int32_t { return s.store.Extra.HasAttrib2(attrib2::kFemale); },
              [](Session& s, int32_t v) {
                // Reads the whole word and changes only kFemale, keeping every other Attrib2 bit.
                // The matching getter yields 1 or 0 from HasAttrib2.
                const uint16_t bits = s.store.Extra.Attrib2();
                s.store.Extra.SetAttrib2(v != 0 ? bits | attrib2::kFemale
                                          : bits & static_cast<uint16_t>(~attrib2::kFemale));
              }),
}};
// clang-format on

}  // namespace

std::span<const RecordField> PageFields(int page) {
  if (page == 1) return kPageOne;
  if (page == 2) return kPageTwo;
  // Any other page gives an empty span, so loops over it draw or find nothing.
  return {};
}

const RecordField& EditField(int number) {
  // Takes no range check: the number must be a real edit number. Page one maps number n to
  // kPageOne[n - 1], so 5 gives kPageOne[4], Security. The first page-two number maps to
  // kPageTwo[1], past the name.
  if (number < kFirstPageTwoField) return kPageOne[static_cast<size_t>(number - 1)];
  // Page 2 begins with the name, which is only shown there.
  return kPageTwo[static_cast<size_t>(number - kFirstPageTwoField + 1)];
}

std::optional<int> EditFieldAt(const Session& session, int column, int row) {
  // Only the page now on screen is searched, so a field on the other page is never hit.
  for (const RecordField& field : PageFields(session.browse.ScreenPage)) {
    if (field.Number == 0 || field.Row != row) continue;
    // The value's cells and the brackets round them.
    const int width = std::max(field.Width, field.EditWidth);
    // With the brackets, Name at column 16 and width 35 answers columns 15 through 51. The larger
    // width lets the 40-cell comment editor count fully. On row 8, HomePhone (15 to 28) and
    // DataPhone (43 to 56) do not overlap.
    if (column < field.Column - 1 || column > field.Column + width) continue;
    // A field kept in the extra record gives no edit target while the user has none, matching the
    // dashes ShowField draws there.
    if (field.InExtra && !session.store.HasExtra()) return std::nullopt;
    return field.Number;
  }
  return std::nullopt;
}

int PageOfField(int number) {
  // Uses the same kFirstPageTwoField threshold as EditField, so the two always agree on a number's
  // page.
  return number < kFirstPageTwoField ? 1 : 2;
}

std::string ShownValue(const Session& session, const RecordField& field) {
  // An override wins over the kind. The password shows as stars and the comment as its first 39
  // characters.
  if (field.ShownText != nullptr) return field.ShownText(session);
  switch (field.Kind) {
    case FieldKind::Text:
      return field.GetText(session);
    case FieldKind::Number:
      return IntToStr(field.GetNumber(session));
    case FieldKind::Date:
      return ShownDate(field.GetText(session));
    case FieldKind::Time:
      return NormalizeTime(field.GetText(session));
    case FieldKind::Letter:
      // The number is shown as the single character with that code, filling the 1-cell width.
      return std::string(1, static_cast<char>(field.GetNumber(session)));
    case FieldKind::Sex:
      // Both texts are 6 characters, the Sex field's width, so either one fully covers the other.
      return field.GetNumber(session) != 0 ? "Female" : " Male ";
  }
  // Reached only when Kind holds a value none of the cases list.
  return {};
}

void ShowField(Session& session, const RecordField& field, uint8_t clearAttr) {
  Screen& screen = session.screen;
  // Without an extra record, extra-record fields show a row of dashes across their shown width,
  // and no value is read.
  if (field.InExtra && !session.store.HasExtra()) {
    WriteAt(screen, field.Column, field.Row, kValueAttr, std::string(field.Width, '-'));
    return;
  }
  // Letter and Sex texts always fill their width exactly, so they need no blanking first. Other
  // kinds can shrink, such as a shorter name, and are cleared across Width.
  if (field.Kind != FieldKind::Letter && field.Kind != FieldKind::Sex) {
    WriteAt(screen, field.Column, field.Row, clearAttr, std::string(field.Width, ' '));
  }
  WriteAt(screen, field.Column, field.Row, kValueAttr, ShownValue(session, field));
}

}  // namespace vuvi
