/*
 * Holds the constant field tables of the user, extra-user and system-info records, and finds
 * fields in them by name. The helper constructors give each field kind a default owner: texts and
 * typed fields go to the user, numbers and spares to the BBS. FindField searches a table from the
 * start. FieldLookup builds a name map once and adds a hint for readers that walk the fields in
 * layout order.
 */
#include "data/record_layout.h"

#include <algorithm>

namespace vuvi {
namespace {

using T = FieldType;
using O = FieldOwner;

// These are Attrib's eight bit names from bit 0, which its FieldSpan entry takes as BitNames.
constexpr const char* kAttribBits[] = {"Deleted",        "ScreenClears", "MorePrompts",
                                       "AnsiGraphics",   "NoKill",       "IgnoreDownloadHours",
                                       "FullScreenEdit", "Bit7"};
// Attrib2 spans two bytes, so it has sixteen names, bit 0 first.
constexpr const char* kAttrib2Bits[] = {"MailCheck",
                                        "NewFilesCheck",
                                        "NoDownloadRatio",
                                        "Female",
                                        "DeleteAfterView",
                                        "ViewOnlyOnce",
                                        "FileViewed",
                                        "FullScreenViewer",
                                        "CombinedMailCheck",
                                        "NoHotkeys",
                                        "Bit10",
                                        "Bit11",
                                        "Bit12",
                                        "Bit13",
                                        "Bit14",
                                        "Bit15"};

// A text's Capacity is Size - 1, so Name's 36 bytes hold a length byte and 35 characters.
constexpr FieldSpan Text(const char* name, uint16_t offset, uint16_t size, O owner = O::User) {
  return {name, offset, size, T::Text, owner};
}
constexpr FieldSpan Typed(const char* name, uint16_t offset, uint16_t size, T type,
                          O owner = O::User) {
  return {name, offset, size, type, owner};
}
// Numbers default to the BBS as owner, so Credit, Security, ScreenLength, Colors and TotalCalls
// pass O::User explicitly.
constexpr FieldSpan Number(const char* name, uint16_t offset, uint16_t size, T type, int64_t min,
                           int64_t max, O owner = O::Bbs) {
  return {name, offset, size, type, owner, min, max};
}
// Spares are always owned by the BBS and carry no range or bit names.
constexpr FieldSpan Spare(const char* name, uint16_t offset, uint16_t size) {
  return {name, offset, size, T::Spare, O::Bbs};
}

// The ranges are what the editor's fields accept.
constexpr FieldSpan kUserFields[] = {
    Text("Name", 0, 36),
    Text("City", 36, 26),
    Text("Password", 62, 16),
    Text("DataPhone", 78, 13),
    Text("HomePhone", 91, 13),
    Typed("LastTime", 104, 6, T::Time, O::Bbs),
    Typed("LastDate", 110, 9, T::Date, O::Bbs),
    {"Attrib", 119, 1, T::Bits8, O::User, 0, 0, kAttribBits},
    Typed("Flags", 120, 4, T::FlagSets),
    Number("Credit", 124, 2, T::Int16, 0, 32000, O::User),
    Number("Pending", 126, 2, T::Int16, 0, 32000),
    Number("MsgsPosted", 128, 2, T::UInt16, 0, 64500),
    Number("HighMsgRead", 130, 2, T::UInt16, 0, 32000),
    Number("Security", 132, 2, T::UInt16, 0, 32500, O::User),
    Number("Calls", 134, 2, T::UInt16, 0, 64500),
    Number("Uploads", 136, 2, T::UInt16, 0, 64500),
    Number("Downloads", 138, 2, T::UInt16, 0, 64500),
    Number("UploadKb", 140, 2, T::UInt16, 0, 64500),
    Number("DownloadKb", 142, 2, T::UInt16, 0, 64500),
    Number("TodayKb", 144, 2, T::Int16, -32000, 32000),
    Number("ElapsedMinutes", 146, 2, T::Int16, -32000, 32000),
    Number("ScreenLength", 148, 2, T::Int16, 12, 69, O::User),
    Spare("Spare150", 150, 2),
    Spare("Spare152", 152, 1),
    Number("ExtraIndex", 153, 2, T::Int16, -1, 32767, O::Link),
    Spare("Spare155", 155, 3),
};

// Offsets run back to back. For example, Colors at 174 spans 10 bytes to 184, Spare184 takes one
// byte, and Alias starts at 185; the table ends at 268 + 416 = 684.
constexpr FieldSpan kExtraFields[] = {
    Text("Name", 0, 36, O::Link),
    Typed("BirthDate", 36, 9, T::Date),
    {"Attrib2", 45, 2, T::Bits16, O::User, 0, 0, kAttrib2Bits},
    Spare("Spare47", 47, 4),
    Typed("FirstTime", 51, 6, T::Time, O::Bbs),
    Typed("FirstDate", 57, 9, T::Date, O::Bbs),
    Spare("Spare66", 66, 25),
    Text("Comment", 91, 80),
    Typed("DefaultProtocol", 171, 1, T::Letter),
    Number("UserIndex", 172, 2, T::Int16, 0, 32767, O::Link),
    Number("Colors", 174, 10, T::Colors, 1, 15, O::User),
    Spare("Spare184", 184, 1),
    Text("Alias", 185, 36),
    Number("TotalMinutes", 221, 4, T::Int32, 0, 99999999),
    Text("ViewFile", 225, 13),
    Text("FirstMenu", 238, 9),
    Number("BankMinutes", 247, 2, T::UInt16, 0, 65000),
    Number("TodayCalls", 249, 1, T::UInt8, 0, 255),
    Text("LanguageFile", 250, 9),
    Typed("ExpireDate", 259, 9, T::Date),
    Spare("Spare268", 268, 416),
};

// The bytes behind LastCaller are the BBS's own totals: one unit the editor never changes.
constexpr FieldSpan kSystemInfoFields[] = {
    Number("TotalCalls", 0, 4, T::Int32, 0, 2147483647, O::User),
    Text("LastCaller", 4, 36),
    Spare("Rest40", 40, 128),
};

}  // namespace

// The tables have static storage, so the pointers that FindField and FieldLookup return into them
// stay valid for the whole run; the user table ends at 155 + 3 = 158 bytes.
std::span<const FieldSpan> UserRecordLayout() {
  return kUserFields;
}

std::span<const FieldSpan> ExtraRecordLayout() {
  return kExtraFields;
}

// Compares each Name with name in table order; the first match wins, and an absent name gives
// nullptr.
const FieldSpan* FindField(std::span<const FieldSpan> layout, std::string_view name) {
  const auto found = std::find_if(layout.begin(), layout.end(),
                                  [name](const FieldSpan& field) { return field.Name == name; });
  return found == layout.end() ? nullptr : &*found;
}

FieldLookup::FieldLookup(std::span<const FieldSpan> layout) : layout_(layout) {
  // The keys view each field's Name string, so the layout must outlive the lookup; emplace keeps
  // the first of a repeated name.
  for (const FieldSpan& field : layout) byName_.emplace(field.Name, &field);
}

const FieldSpan* FieldLookup::Find(std::string_view name) const {
  const auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

const FieldSpan* FieldLookup::Find(std::string_view name, size_t& next) const {
  // The hint is used only when next is in range and names the wanted field; otherwise the map
  // lookup runs.
  const FieldSpan* field =
      next < layout_.size() && layout_[next].Name == name ? &layout_[next] : Find(name);
  // next moves past the found field, so finding entry 3 sets it to 4 and a reader in layout order
  // hits the hint each time; a miss leaves next unchanged.
  if (field) next = static_cast<size_t>(field - layout_.data()) + 1;
  return field;
}

std::span<const FieldSpan> SystemInfoLayout() {
  return kSystemInfoFields;
}

}  // namespace vuvi
