// The browse key table and the record field table are data the whole editor is driven by; a
// mistake in them (a key in two rows, two fields on one spot) would go unnoticed elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "app/browse_commands.h"
#include "data/record_layout.h"
#include "editor/record_fields.h"
#include "editor/session.h"
#include "platform/clock.h"
#include "platform/key_codes.h"
#include "platform/scripted_console.h"
#include "screen/pages.h"

namespace vuvi {
namespace {

TEST(BrowseCommandTable, NoKeyIsCarriedByTwoRows) {
  std::set<uint16_t> seen;
  for (const BrowseCommand& command : BrowseCommands()) {
    for (uint16_t key : command.Keys) {
      if (key == 0) continue;
      EXPECT_TRUE(seen.insert(key).second) << "key " << std::hex << key << " in two rows";
      EXPECT_EQ(FindBrowseCommand(key), &command);
    }
  }
  EXPECT_EQ(FindBrowseCommand(0), nullptr);
}

// The browse bars come from the rows of the command table; a click on a label is its key.
TEST(BrowseCommandTable, FillsTheBrowseAndShiftKeyBars) {
  ScriptedConsole console;
  FixedClock clock{DateTime{1992, 2, 3, 9, 5, 0, 0}};
  Screen screen(console, clock);
  InstallBrowseKeyBars(screen);
  // '|' stands for the separator, "│" in code page 437.
  const auto bar = [](std::string text) {
    std::replace(text.begin(), text.end(), '|', '\xB3');
    return text;
  };
  EXPECT_EQ(
      KeyBarText(screen.KeyBars[kKeyBarBrowse - 1]),
      bar("1 Help |2 Edit |3 Quest|4 Find |5 Trash|6 Add  |7 Color|8 Flags|9 Attr |10 Exit "));
  EXPECT_EQ(
      KeyBarText(screen.KeyBars[kKeyBarShift - 1]),
      bar("1 Vip  |2 City |3 Alias|4 Calls|5 .ASW |6      |7      |8      |9      |10 Extra"));
  struct Case {
    uint8_t bar;
    int column;
    std::optional<uint16_t> key;
  };
  const Case cases[] = {
      {kKeyBarBrowse, 1, key::F1},       {kKeyBarBrowse, 8, std::nullopt},
      {kKeyBarBrowse, 9, key::F2},       {kKeyBarBrowse, 31, key::F4},
      {kKeyBarBrowse, 73, key::F10},     {kKeyBarShift, 10, key::ShiftF2},
      {kKeyBarShift, 33, key::ShiftF5},  {kKeyBarShift, 41, std::nullopt},
      {kKeyBarShift, 76, key::ShiftF10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyBarKeyAt(screen, c.bar, c.column), c.key) << int(c.bar) << " column " << c.column;
  }
  // Each labelled key runs the row that carries the label.
  for (const BrowseCommand& row : BrowseCommands()) {
    if (!row.BarLabel.empty()) {
      EXPECT_EQ(FindBrowseCommand(row.Keys[0]), &row);
    }
  }
}

TEST(RecordFieldTable, EditNumbersRunInOrderOverBothPages) {
  for (int number = 1; number <= kEditFieldCount; ++number) {
    const RecordField& field = EditField(number);
    EXPECT_EQ(field.Number, number);
    EXPECT_EQ(field.Page, PageOfField(number));
    EXPECT_EQ(field.Page, number < kFirstPageTwoField ? 1 : 2);
  }
}

TEST(RecordFieldTable, NoTwoFieldsOfAPageShareACell) {
  for (int page = 1; page <= 2; ++page) {
    std::set<std::pair<int, int>> cells;
    for (const RecordField& field : PageFields(page)) {
      EXPECT_EQ(field.Page, page);
      const int width = std::max(field.Width, field.EditWidth);
      for (int column = field.Column; column < field.Column + width; ++column) {
        EXPECT_TRUE(cells.insert({column, field.Row}).second)
            << "page " << page << " field " << int{field.Number} << " at column " << column;
      }
    }
  }
}

// The schema field an editor field names: in WUSERS.BBS when it starts with "Extra.".
struct SchemaRef {
  const FieldSpan* Field = nullptr;
  bool InExtra = false;
};

SchemaRef FindSchemaField(const char* name) {
  const std::string_view text = name;
  constexpr std::string_view kExtra = "Extra.";
  if (text.starts_with(kExtra)) {
    return {FindField(ExtraRecordLayout(), text.substr(kExtra.size())), true};
  }
  return {FindField(UserRecordLayout(), text), false};
}

// Every field of both pages names its schema field, in the record it lives in, and has the
// schema's limits: numbers its range, texts its capacity, dates, times and the protocol letter
// its type.
TEST(RecordFieldTable, EachFieldHasTheLimitsOfItsSchemaField) {
  for (int page : {1, 2}) {
    for (const RecordField& field : PageFields(page)) {
      SCOPED_TRACE("field " + std::to_string(field.Number) + " on page " + std::to_string(page));
      ASSERT_NE(field.SchemaField, nullptr);
      const SchemaRef schema = FindSchemaField(field.SchemaField);
      ASSERT_NE(schema.Field, nullptr) << field.SchemaField;
      EXPECT_EQ(schema.InExtra, field.InExtra);
      switch (field.Kind) {
        case FieldKind::Number:
          EXPECT_EQ(field.Min, schema.Field->Min);
          EXPECT_EQ(field.Max, schema.Field->Max);
          break;
        case FieldKind::Text:
          EXPECT_EQ(schema.Field->Type, FieldType::Text);
          EXPECT_EQ(field.MaxLength, schema.Field->Capacity());
          break;
        case FieldKind::Date:
          EXPECT_EQ(schema.Field->Type, FieldType::Date);
          break;
        case FieldKind::Time:
          EXPECT_EQ(schema.Field->Type, FieldType::Time);
          break;
        case FieldKind::Letter:
          EXPECT_EQ(schema.Field->Type, FieldType::Letter);
          break;
        case FieldKind::Sex:
          ASSERT_EQ(schema.Field->Type, FieldType::Bits16);
          EXPECT_STREQ(schema.Field->BitNames[3], "Female");
          break;
      }
    }
  }
}

// The named schema field is the one the editor field writes: a value set through the field
// changes bytes of that field's span only.
TEST(RecordFieldTable, EachFieldWritesOnlyInsideItsSchemaField) {
  ScriptedConsole console;
  FixedClock clock{DateTime{1992, 2, 3, 9, 5, 0, 0}};
  Session session(console, clock);
  for (int number = 1; number <= kEditFieldCount; ++number) {
    const RecordField& field = EditField(number);
    SCOPED_TRACE(field.SchemaField);
    const SchemaRef schema = FindSchemaField(field.SchemaField);
    ASSERT_NE(schema.Field, nullptr);
    session.store.User = UserRecord{};
    session.store.Extra = ExtraUserRecord{};
    switch (field.Kind) {
      case FieldKind::Text:
        field.SetText(session, "Qx");
        break;
      case FieldKind::Date:
        field.SetText(session, "05-17-60");
        break;
      case FieldKind::Time:
        field.SetText(session, "12:34");
        break;
      case FieldKind::Number:
        field.SetNumber(session, field.Max);
        break;
      case FieldKind::Letter:
        field.SetNumber(session, 'Z');
        break;
      case FieldKind::Sex:
        field.SetNumber(session, 1);
        break;
    }
    const std::span<const uint8_t> bytes = schema.InExtra
                                               ? std::span<const uint8_t>(session.store.Extra.Bytes)
                                               : std::span<const uint8_t>(session.store.User.Bytes);
    const std::span<const uint8_t> other =
        schema.InExtra ? std::span<const uint8_t>(session.store.User.Bytes)
                       : std::span<const uint8_t>(session.store.Extra.Bytes);
    bool changedInside = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const bool inside =
          i >= schema.Field->Offset && i < schema.Field->Offset + schema.Field->Size;
      if (inside)
        changedInside = changedInside || bytes[i] != 0;
      else
        EXPECT_EQ(bytes[i], 0) << "byte " << i;
    }
    EXPECT_TRUE(changedInside);
    EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](uint8_t b) { return b == 0; }));
  }
}

}  // namespace
}  // namespace vuvi
