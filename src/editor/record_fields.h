#pragma once
// The fields of the two record pages: where each value stands, how wide it is, which editor
// changes it, how it is read and stored, and its help topic. The record display, edit mode
// and the one-key commands all draw and edit through this one table.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "editor/session.h"

namespace vuvi {

enum class FieldKind : uint8_t {
  Text,    // counted string, edited as text
  Number,  // integer, edited as decimal text within Min..Max
  Date,    // stored MM-DD-YY, shown and edited as DD.MM.YY
  Time,    // HH:MM
  Letter,  // one upper-case letter, 0 = none (the default protocol)
  Sex,     // the Female bit (value 1 = female)
};

struct RecordField {
  uint8_t Number;  // edit order 1..34; 0 = shown only, never edited
  uint8_t Page;    // 1 or 2
  int Column;
  int Row;
  int Width;      // cells the value takes on the page (cleared before it is written)
  int EditWidth;  // cells of the editor (texts may scroll within it)
  bool InExtra;   // lives in the extra record: dashes, and passed over, when there is none
  FieldKind Kind;
  int MaxLength;  // text: longest text
  int32_t Min;    // number: range the editor accepts
  int32_t Max;
  uint16_t HelpTopic;  // the topic F1 shows while the field is edited
  // Texts, dates and times: the stored text. Numbers, letter and sex: the stored value.
  std::string (*GetText)(const Session&);
  void (*SetText)(Session&, const std::string&);
  int32_t (*GetNumber)(const Session&);
  void (*SetNumber)(Session&, int32_t);
  // The text shown on the page when it is not the stored value itself (password stars, the
  // comment's first 39 characters); nullptr = by kind.
  std::string (*ShownText)(const Session&);
  // The record schema's field this one edits: "Security" in USERS.BBS, "Extra.Alias" in
  // WUSERS.BBS. Its type, range and capacity are the limits of this field.
  const char* SchemaField;
};

inline constexpr int kEditFieldCount = 34;
inline constexpr int kFirstPageTwoField = 26;

// The fields of page 1 or 2 in the order they are drawn (edit order, with the fields that are
// only shown among them).
std::span<const RecordField> PageFields(int page);

// Edit field 1..kEditFieldCount.
const RecordField& EditField(int number);

// The page an edit field is on.
int PageOfField(int number);

// The edit field (1..kEditFieldCount) whose value area (brackets included) on the page shown
// holds the absolute cell; none for a field the edit walk passes over (an extra field without an
// extra record).
std::optional<int> EditFieldAt(const Session& session, int column, int row);

// The text a field shows on the page for the current user.
std::string ShownValue(const Session& session, const RecordField& field);

// Draws one field's value: its area cleared (blanks in clearAttr, or dashes when it lives in
// the extra record and the user has none), then the value in the value attribute. The letter
// and the sex are written without clearing.
void ShowField(Session& session, const RecordField& field, uint8_t clearAttr);

// The attribute the values of the pages are written in.
inline constexpr uint8_t kValueAttr = 0x0E;

}  // namespace vuvi
