/*
 * Tests how two byte images of a record are compared field by field. ChangedFields lists the
 * fields in which any byte differs between two images. RevertedFields looks only at the fields a
 * write set and lists those whose bytes no longer match what was written, with both byte runs of
 * each.
 */
#include "data/write_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vuvi {
namespace {

// A record of three fields: A (2 bytes), B (3 bytes), C (1 byte).
constexpr FieldSpan kFields[] = {{"A", 0, 2}, {"B", 2, 3}, {"C", 5, 1}};

// Keeps the order the fields come back in, so a whole result can be compared against one expected
// list.
std::vector<std::string> Names(const std::vector<FieldSpan>& fields) {
  std::vector<std::string> names;
  for (const FieldSpan& f : fields) names.emplace_back(f.Name);
  return names;
}

TEST(WriteCheckTest, ChangedFieldsAreTheFieldsWithAnyByteChanged) {
  const std::vector<uint8_t> before = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(ChangedFields(kFields, before, before).empty());
  // Bytes 4 and 5 differ. Byte 4 lies in B (offset 2, size 3, bytes 2 to 4) and byte 5 in C, so A
  // stays out and B comes before C.
  EXPECT_EQ(Names(ChangedFields(kFields, before, std::vector<uint8_t>{1, 2, 3, 4, 9, 7})),
            (std::vector<std::string>{"B", "C"}));
}

TEST(WriteCheckTest, RevertedFieldsNameTheFieldsThatLostTheWrittenBytes) {
  const std::vector<uint8_t> written = {1, 2, 3, 4, 5, 6};
  const std::vector<FieldSpan> checked = {kFields[0], kFields[1]};
  struct Case {
    const char* what;
    std::vector<uint8_t> now;
    std::vector<std::string> reverted;
  };
  // Only A and B are checked, so a change in byte 5 is never reported. A change in byte 4 names B
  // alone.
  const Case cases[] = {
      {"as written", {1, 2, 3, 4, 5, 6}, {}},
      // C is not one of the fields the write set: another program may change it.
      {"an unchecked field changed", {1, 2, 3, 4, 5, 0}, {}},
      {"last byte of B", {1, 2, 3, 4, 0, 6}, {"B"}},
      {"all of them", {0, 0, 0, 0, 0, 0}, {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<RevertedField> reverted = RevertedFields(checked, written, c.now);
    std::vector<std::string> names;
    for (const RevertedField& r : reverted) names.emplace_back(r.Name);
    EXPECT_EQ(names, c.reverted);
  }
  const std::vector<RevertedField> b =
      RevertedFields(checked, written, std::vector<uint8_t>{1, 2, 3, 4, 0, 6});
  ASSERT_EQ(b.size(), 1u);
  // Written and Now hold B's span only, bytes 2 to 4 of each image, so the one changed byte shows
  // as the last entry.
  EXPECT_EQ(b[0].Written, (std::vector<uint8_t>{3, 4, 5}));
  EXPECT_EQ(b[0].Now, (std::vector<uint8_t>{3, 4, 0}));
}

}  // namespace
}  // namespace vuvi
