#pragma once
// The byte ranges of the user and extra records and of SYSINFO.BBS, field by field, spare ranges
// included: what a write merges as units when the BBS changed the same record meanwhile.

#include <cstdint>
#include <span>

namespace vuvi {

struct FieldSpan {
  const char* Name;
  uint16_t Offset;
  uint16_t Size;
};

// Each table covers its record exactly once, in offset order.
std::span<const FieldSpan> UserRecordLayout();
std::span<const FieldSpan> ExtraRecordLayout();
std::span<const FieldSpan> SystemInfoLayout();

}  // namespace vuvi
