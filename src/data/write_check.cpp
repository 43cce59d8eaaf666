/*
 * Compares two copies of a record field by field through a layout of offset and size spans.
 * ChangedFields picks the fields a write altered, and RevertedFields checks just those against a
 * later read, keeping both byte values of each mismatch.
 */
#include "data/write_check.h"

#include <algorithm>

namespace vuvi {
namespace {

std::span<const uint8_t> FieldBytes(const FieldSpan& field, std::span<const uint8_t> record) {
  // Each field must lie inside the record; a subspan past the end is undefined.
  return record.subspan(field.Offset, field.Size);
}

bool SameBytes(const FieldSpan& field, std::span<const uint8_t> a, std::span<const uint8_t> b) {
  const auto x = FieldBytes(field, a), y = FieldBytes(field, b);
  return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

}  // namespace

std::vector<FieldSpan> ChangedFields(std::span<const FieldSpan> layout,
                                     std::span<const uint8_t> before,
                                     std::span<const uint8_t> after) {
  std::vector<FieldSpan> changed;
  for (const FieldSpan& field : layout) {
    if (!SameBytes(field, before, after)) changed.push_back(field);
  }
  return changed;
}

std::vector<RevertedField> RevertedFields(std::span<const FieldSpan> fields,
                                          std::span<const uint8_t> written,
                                          std::span<const uint8_t> now) {
  std::vector<RevertedField> reverted;
  for (const FieldSpan& field : fields) {
    // An empty fields list gives an empty result without touching the records.
    if (SameBytes(field, written, now)) continue;
    const auto w = FieldBytes(field, written), n = FieldBytes(field, now);
    reverted.push_back({field.Name, {w.begin(), w.end()}, {n.begin(), n.end()}});
  }
  return reverted;
}

}  // namespace vuvi
