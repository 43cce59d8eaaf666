#pragma once
// After a record is written, another program holding the file may write its older copy of the
// record over it (DOSBox holds a DOS program's writes back until its next seek or close). These
// compare the record as written with the record as the file holds it later.

#include <cstdint>
#include <span>
#include <vector>

#include "data/record_layout.h"

namespace vuvi {

// A field the write set that holds another value now.
struct RevertedField {
  const char* Name;
  std::vector<uint8_t> Written;
  std::vector<uint8_t> Now;
};

// The fields of layout whose bytes differ between before and after: what a write changed.
std::vector<FieldSpan> ChangedFields(std::span<const FieldSpan> layout,
                                     std::span<const uint8_t> before,
                                     std::span<const uint8_t> after);

// The fields that no longer hold the written value, in the order of fields.
std::vector<RevertedField> RevertedFields(std::span<const FieldSpan> fields,
                                          std::span<const uint8_t> written,
                                          std::span<const uint8_t> now);

}  // namespace vuvi
