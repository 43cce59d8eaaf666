#pragma once
// The attribute column at the right of both pages: which row shows which bit. The record
// display draws its markers from this table and the attributes editor edits the same items.

#include <cstdint>
#include <vector>

#include "editor/session.h"

namespace vuvi {

// One item of the column: its row and the bit it shows, in Attrib of the user record or in
// Attrib2 of the extra record.
struct AttributeItem {
  int Row;
  bool InExtra;
  uint16_t Bit;
};

// The items of page 1 or 2, top to bottom, the extra record's included (rows 2-12 only for
// any other page number).
std::vector<AttributeItem> AttributePanelItems(int page);
// The items that can be changed: without an extra record, only the user record's.
std::vector<AttributeItem> EditableAttributeItems(const Session& session);

bool AttributeIsSet(const Session& session, const AttributeItem& item);
void SetAttribute(Session& session, const AttributeItem& item, bool on);

}  // namespace vuvi
