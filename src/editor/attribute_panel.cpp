/*
 * Builds the attribute column from three fixed tables: the shared rows 2-12 first, then the rows
 * of page 1 or page 2. It then filters, reads and flips bits in the user record's 8-bit Attrib or
 * the extra record's 16-bit Attrib2, according to each item's InExtra.
 */
#include "editor/attribute_panel.h"

#include <algorithm>
#include <iterator>

#include "data/extra_user_record.h"
#include "data/user_record.h"

namespace vuvi {
namespace {

// Rows 2-12 are the same on both pages; the user record's items come first.
constexpr AttributeItem kSharedItems[] = {
    {2, false, attrib::kDeleted},
    {3, false, attrib::kAnsiGraphics},
    {4, false, attrib::kScreenClears},
    {5, false, attrib::kMorePrompts},
    {6, false, attrib::kNoKill},
    {7, false, attrib::kIgnoreDownloadHours},
    {8, false, attrib::kFullScreenEdit},
    {9, true, attrib2::kMailCheck},
    {10, true, attrib2::kNewFilesCheck},
    {11, true, attrib2::kNoDownloadRatio},
    {12, true, attrib2::kFullScreenViewer},
};
// Row 14 exists on both pages with a different bit: the no-hotkeys item on page 1 and
// delete-after-view on page 2.
constexpr AttributeItem kPage1Items[] = {
    {13, true, attrib2::kCombinedMailCheck},
    {14, true, attrib2::kNoHotkeys},
};
constexpr AttributeItem kPage2Items[] = {
    {14, true, attrib2::kDeleteAfterView},
    {15, true, attrib2::kViewOnlyOnce},
    {16, true, attrib2::kFileViewed},
};

}  // namespace

std::vector<AttributeItem> AttributePanelItems(int page) {
  std::vector<AttributeItem> items(std::begin(kSharedItems), std::end(kSharedItems));
  if (page == 1) items.insert(items.end(), std::begin(kPage1Items), std::end(kPage1Items));
  if (page == 2) items.insert(items.end(), std::begin(kPage2Items), std::end(kPage2Items));
  return items;
}

// Without an extra record every InExtra item goes, leaving rows 2-8.
std::vector<AttributeItem> EditableAttributeItems(const Session& session) {
  std::vector<AttributeItem> items = AttributePanelItems(session.browse.ScreenPage);
  if (!session.store.HasExtra()) {
    std::erase_if(items, [](const AttributeItem& item) { return item.InExtra; });
  }
  return items;
}

bool AttributeIsSet(const Session& session, const AttributeItem& item) {
  // User items hold 8-bit masks, so narrowing Bit to uint8_t loses nothing for them.
  return item.InExtra ? session.store.Extra.HasAttrib2(item.Bit)
                      : session.store.User.HasAttrib(static_cast<uint8_t>(item.Bit));
}

void SetAttribute(Session& session, const AttributeItem& item, bool on) {
  if (item.InExtra) {
    const uint16_t bits = session.store.Extra.Attrib2();
    // The complement is cast back to the field's width because ~ on a promoted uint16_t or uint8_t
    // gives a negative int.
    session.store.Extra.SetAttrib2(on ? bits | item.Bit : bits & static_cast<uint16_t>(~item.Bit));
  } else {
    const uint8_t bits = session.store.User.Attrib();
    const auto bit = static_cast<uint8_t>(item.Bit);
    session.store.User.SetAttrib(on ? bits | bit : bits & static_cast<uint8_t>(~bit));
  }
}

}  // namespace vuvi
