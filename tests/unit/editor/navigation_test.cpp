#include <gtest/gtest.h>

#include "app/browse_loop.h"
#include "app/startup.h"

namespace vuvi {
namespace {

struct Move {
  uint16_t count;
  uint16_t from;
  uint16_t next, previous, tenOn, tenBack;
};

class NavigationTest : public ::testing::TestWithParam<Move> {};

TEST_P(NavigationTest, MovesWrapAroundTheFileEnds) {
  const Move m = GetParam();
  EXPECT_EQ(NextRecord(m.from, m.count), m.next);
  EXPECT_EQ(PreviousRecord(m.from, m.count), m.previous);
  EXPECT_EQ(TenRecordsOn(m.from, m.count), m.tenOn);
  EXPECT_EQ(TenRecordsBack(m.from, m.count), m.tenBack);
}

INSTANTIATE_TEST_SUITE_P(
    RecordCounts, NavigationTest,
    ::testing::Values(
        // One record: every move stays on record 0.
        Move{1, 0, 0, 0, 0, 0},
        // Five records: ten-record jumps land on the last record from anywhere.
        Move{5, 0, 1, 4, 4, 4}, Move{5, 2, 3, 1, 4, 4}, Move{5, 4, 0, 3, 4, 4},
        // Ten records: ten on and ten back come back to the same record.
        Move{10, 3, 4, 2, 3, 3}, Move{10, 9, 0, 8, 9, 9}, Move{10, 0, 1, 9, 0, 0},
        // 25 records.
        Move{25, 20, 21, 19, 5, 10}, Move{25, 4, 5, 3, 14, 19}, Move{25, 15, 16, 14, 0, 5},
        Move{25, 24, 0, 23, 9, 14}, Move{25, 0, 1, 24, 10, 15},
        // A record past the last one (appended by the BBS after start-up, reached by Jump
        // To): ten on ends on the last record.
        Move{70, 72, 73, 71, 69, 62},
        // The largest file the record numbers can address.
        Move{65535, 65534, 0, 65533, 9, 65524}));

TEST(NormalizeDirTest, GivesAnAbsoluteDirectoryEndingInASlash) {
  EXPECT_EQ(NormalizeDir("/bbs"), "/bbs/");
  EXPECT_EQ(NormalizeDir("/bbs/"), "/bbs/");
  EXPECT_EQ(NormalizeDir("/bbs/./nodes/../"), "/bbs/");
  EXPECT_EQ(NormalizeDir("/"), "/");
  const std::string cwd = NormalizeDir("");
  ASSERT_FALSE(cwd.empty());
  EXPECT_EQ(cwd.front(), '/');
  EXPECT_EQ(cwd.back(), '/');
  EXPECT_EQ(NormalizeDir("sub"), cwd + "sub/");
}

}  // namespace
}  // namespace vuvi
