#pragma once
// The record schema of USERS.BBS, WUSERS.BBS and SYSINFO.BBS: every field once, with its byte
// range, what it holds, the values a writer may give it and who owns it. The typed accessors,
// the merged write, the command line's encoding, the page field tables and the search all read
// this table or are tested against it.

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>

namespace vuvi {

enum class FieldType : uint8_t {
  Text,      // counted string of Size - 1 characters
  Date,      // counted string MM-DD-YY, or empty
  Time,      // counted string HH:MM, or empty
  Bits8,     // one byte of named bits
  Bits16,    // two bytes of named bits (little-endian)
  FlagSets,  // four bytes: the flag sets A..D, bit k = flag k + 1
  UInt8,
  UInt16,
  Int16,
  Int32,
  Letter,  // one upper-case letter A..Z; 0 = none
  Colors,  // one colour number per byte
  Spare,   // bytes the editor never interprets, kept as they are
};

// Who gives a field its value: the sysop (through the editor or the command line), the BBS
// while the user calls (the editor may still correct it), or the link between a user and its
// extra record (only the load's repair and record creation set it).
enum class FieldOwner : uint8_t { User, Bbs, Link };

struct FieldSpan {
  const char* Name;
  uint16_t Offset;
  uint16_t Size;
  FieldType Type = FieldType::Spare;
  FieldOwner Owner = FieldOwner::User;
  // Integers and colours: the values a writer may store (the limits of the editor's fields).
  int64_t Min = 0;
  int64_t Max = 0;
  // Bit sets: the name of each bit from bit 0; "" = a bit the editor does not use.
  std::span<const char* const> BitNames = {};

  // Texts, dates and times: the characters the field holds.
  uint16_t Capacity() const { return static_cast<uint16_t>(Size - 1); }
};

// Each table covers its record exactly once, in offset order.
std::span<const FieldSpan> UserRecordLayout();
std::span<const FieldSpan> ExtraRecordLayout();
std::span<const FieldSpan> SystemInfoLayout();

// The field of that name, or nullptr.
// What a Letter field may hold: an upper-case letter A..Z, or 0 for none. The editor lets no
// other character be typed and the command line refuses any other.
constexpr bool IsLetterValue(uint8_t stored) {
  return stored == 0 || (stored >= 'A' && stored <= 'Z');
}

const FieldSpan* FindField(std::span<const FieldSpan> layout, std::string_view name);

// The fields of one layout by name without a search through the table, for readers that look up
// every field of many records.
class FieldLookup {
 public:
  explicit FieldLookup(std::span<const FieldSpan> layout);
  // The field of that name, or nullptr.
  const FieldSpan* Find(std::string_view name) const;
  // The same for a reader going through fields mostly in layout order: next names the field
  // expected next, tried first, and becomes the one after the field found.
  const FieldSpan* Find(std::string_view name, size_t& next) const;
  size_t Size() const { return layout_.size(); }

 private:
  std::span<const FieldSpan> layout_;
  std::unordered_map<std::string_view, const FieldSpan*> byName_;
};

}  // namespace vuvi
