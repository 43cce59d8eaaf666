// The browse key table and the record field table are data the whole editor is driven by; a
// mistake in them (a key in two rows, two fields on one spot) would go unnoticed elsewhere.
#include <gtest/gtest.h>

#include <set>

#include "app/browse_commands.h"
#include "editor/record_fields.h"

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

}  // namespace
}  // namespace vuvi
