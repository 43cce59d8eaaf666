// Merging the sysop's record with what the BBS stored meanwhile, field by field.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "data/extra_user_record.h"
#include "data/merged_write.h"
#include "data/system_files.h"
#include "data/user_record.h"

namespace vuvi {
namespace {

// Pairs a record kind's label with its field table and its byte size, so each test can loop over
// all three kinds in kLayouts at once.
struct Layout {
  const char* Record;
  std::span<const FieldSpan> Fields;
  size_t Size;
};

const Layout kLayouts[] = {{"user", UserRecordLayout(), UserRecord::kSize},
                           {"extra", ExtraRecordLayout(), ExtraUserRecord::kSize},
                           {"system info", SystemInfoLayout(), SystemInfo::kSize}};

// Bytes 1, 2, 3, … that wrap after 255 to 0, e.g. size 3 gives {1, 2, 3}; a field filled with 0xA0
// or 0xB0 then differs from the base in most bytes.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  return bytes;
}

// Fills every byte of one field with value; the field must lie inside bytes, as nothing here
// checks the bounds.
void Change(std::vector<uint8_t>& bytes, const FieldSpan& field, uint8_t value) {
  std::fill_n(bytes.begin() + field.Offset, field.Size, value);
}

// Fields must run back to back from offset 0, none empty, and end at exactly the record size: with
// {0,4} and {4,36}, next goes 4 then 40, which must equal Size, so no byte of a record is left
// outside every field.
TEST(RecordLayout, FieldsCoverEachRecordOnceInOrder) {
  for (const Layout& layout : kLayouts) {
    size_t next = 0;
    for (const FieldSpan& field : layout.Fields) {
      EXPECT_EQ(field.Offset, next) << layout.Record << " " << field.Name;
      EXPECT_GT(field.Size, 0) << field.Name;
      next = field.Offset + field.Size;
    }
    EXPECT_EQ(next, layout.Size) << layout.Record;
  }
}

// For every field, spare ranges included: the BBS changed it and the sysop changed the field
// after it — both changes are in the merged record, nothing is reported.
TEST(RecordMerge, EachSideKeepsTheFieldsOnlyItChanged) {
  for (const Layout& layout : kLayouts) {
    for (size_t i = 0; i < layout.Fields.size(); ++i) {
      const FieldSpan& theirs = layout.Fields[i];
      // The sysop edits the field after the BBS's one, wrapping to the first for the last field,
      // so the two sides touch different spans as long as a layout has more than one field.
      const FieldSpan& mineField = layout.Fields[(i + 1) % layout.Fields.size()];
      const std::vector<uint8_t> base = Pattern(layout.Size);
      std::vector<uint8_t> mine = base, stored = base;
      Change(stored, theirs, 0xB0);
      Change(mine, mineField, 0xA0);
      std::vector<uint8_t> expected = base;
      Change(expected, theirs, 0xB0);
      Change(expected, mineField, 0xA0);
      // The merged record is written into stored, which is why stored, not the return value, is
      // compared with expected.
      const MergeResult result = MergeRecord(layout.Fields, base, mine, stored);
      EXPECT_EQ(stored, expected) << layout.Record << " " << theirs.Name;
      EXPECT_TRUE(result.Overwritten.empty());
      EXPECT_TRUE(result.TookStored);
    }
  }
}

// Both sides write different bytes into the same field: stored must end equal to mine, the field
// is named exactly once, and TookStored is false because nothing of the BBS's change survives.
TEST(RecordMerge, AFieldBothChangedTakesTheSysopsBytesAndIsNamed) {
  for (const Layout& layout : kLayouts) {
    for (const FieldSpan& field : layout.Fields) {
      const std::vector<uint8_t> base = Pattern(layout.Size);
      std::vector<uint8_t> mine = base, stored = base;
      Change(stored, field, 0xB0);
      Change(mine, field, 0xA0);
      const MergeResult result = MergeRecord(layout.Fields, base, mine, stored);
      EXPECT_EQ(stored, mine) << field.Name;
      ASSERT_EQ(result.Overwritten.size(), 1u);
      EXPECT_STREQ(result.Overwritten[0], field.Name);
      EXPECT_FALSE(result.TookStored);
    }
  }
}

TEST(RecordMerge, TheSameChangeOnBothSidesIsNoCollision) {
  const std::vector<uint8_t> base = Pattern(UserRecord::kSize);
  std::vector<uint8_t> mine = base, stored = base;
  // The name check makes the test fail loudly if the user layout is reordered and index 14 stops
  // being the call count.
  const FieldSpan& calls = UserRecordLayout()[14];
  ASSERT_STREQ(calls.Name, "Calls");
  Change(stored, calls, 7);
  Change(mine, calls, 7);
  const MergeResult result = MergeRecord(UserRecordLayout(), base, mine, stored);
  EXPECT_TRUE(result.Overwritten.empty());
  EXPECT_EQ(stored, mine);
}

// Each value the calls command edits is one span of its own, exactly the bytes its setter
// writes: a change to one never counts as a change to the other or to the BBS's bytes.
TEST(RecordLayout, SystemInfoSpansAreTheBytesOfItsValues) {
  const std::span<const FieldSpan> fields = SystemInfoLayout();
  ASSERT_EQ(fields.size(), 3u);
  SystemInfo calls, caller;
  // Setting TotalCalls to 0 over a record of 0xFF changes every byte the setter writes, so each
  // written offset shows up as differing from 0xFF.
  calls.Bytes.fill(0xFF);
  calls.SetTotalCalls(0);
  // A 35-character name leaves no byte the setter writes at zero, so the offsets that differ from
  // a default record must equal the whole LastCaller span.
  caller.SetLastCaller(std::string(35, 'x'));
  const auto touched = [](const SystemInfo& info, uint8_t untouched) {
    std::vector<size_t> offsets;
    for (size_t i = 0; i < SystemInfo::kSize; ++i)
      if (info.Bytes[i] != untouched) offsets.push_back(i);
    return offsets;
  };
  // Expands a span into its offsets, e.g. Offset 4 and Size 3 give {4, 5, 6}, for a direct
  // comparison with touched.
  const auto span = [](const FieldSpan& f) {
    std::vector<size_t> offsets(f.Size);
    std::iota(offsets.begin(), offsets.end(), size_t{f.Offset});
    return offsets;
  };
  EXPECT_STREQ(fields[0].Name, "TotalCalls");
  EXPECT_EQ(touched(calls, 0xFF), span(fields[0]));
  EXPECT_STREQ(fields[1].Name, "LastCaller");
  EXPECT_EQ(touched(caller, 0), span(fields[1]));
}

}  // namespace
}  // namespace vuvi
