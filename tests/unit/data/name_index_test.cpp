/*
 * Tests the CRC computed over user names and the name index built from it. NameCrc runs
 * Crc32Update over the name upper-cased and stops after 35 characters. It applies no final
 * complement, so the empty name gives all ones. MakeNameIndexEntry packs a 9-byte entry: name CRC,
 * alias CRC and a zero spare byte. UpdateNameIndex writes that entry at record number times 9 in
 * the directory's index file and leaves every other byte alone.
 */
#include "data/name_index.h"

#include <gtest/gtest.h>

#include "unit/data/temp_dir.h"

namespace vuvi {
namespace {

using testing::Pattern;
using testing::ScratchDir;

TEST(NameCrcTest, TableAndKnownValues) {
  EXPECT_EQ(Crc32Update(0, 0), 0u);
  EXPECT_EQ(Crc32Update(1, 0), 0x77073096u);
  EXPECT_EQ(Crc32Update(255, 0), 0x2D02EF8Du);
  // "ABC" and "abc" give one value, so the name is upper-cased before hashing.
  EXPECT_EQ(NameCrc("ABC"), 0x5C7CFCB7u);
  EXPECT_EQ(NameCrc("abc"), 0x5C7CFCB7u);
  // The empty name leaves the starting value untouched.
  EXPECT_EQ(NameCrc(""), 0xFFFFFFFFu);
  EXPECT_EQ(NameCrc("123456789"), ~0xCBF43926u);  // the complement of the usual CRC-32
}

TEST(NameCrcTest, UpperCasesNordicLettersAndStopsAfter35Characters) {
  EXPECT_EQ(NameCrc("\x84\x94\x86\x81"), NameCrc("\x8E\x99\x8F\x9A"));
  EXPECT_NE(NameCrc("\x82"), NameCrc("\x90"));  // e-acute is not folded
  std::string name35(35, 'q');
  EXPECT_EQ(NameCrc(name35 + "xyz"), NameCrc(name35));
  // Dropping the first character changes the result, so the 35th character still counts.
  EXPECT_NE(NameCrc(name35.substr(1)), NameCrc(name35));
}

struct IndexCase {
  const char* what;
  const char* name;
  bool hasExtra;
  const char* alias;
  uint32_t nameCrc;
  uint32_t aliasCrc;
};

TEST(NameIndexTest, EntryHoldsNameAndAliasCrcs) {
  const IndexCase cases[] = {
      {"no extra record: alias CRC is the name's", "abc", false, "Other", 0x5C7CFCB7u, 0x5C7CFCB7u},
      {"empty alias", "ABC", true, "", 0x5C7CFCB7u, 0xFFFFFFFFu},
      {"alias", "Someone", true, "abc", NameCrc("SOMEONE"), 0x5C7CFCB7u},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.what);
    UserRecord user;
    user.SetName(c.name);
    // ExtraIndex -1 means there is no extra record: the alias is ignored and the alias CRC repeats
    // the name CRC.
    user.SetExtraIndex(c.hasExtra ? 0 : -1);
    ExtraUserRecord extra;
    extra.SetAlias(c.alias);
    NameIndexEntry entry = MakeNameIndexEntry(user, extra);
    EXPECT_EQ(entry.NameCrc(), c.nameCrc);
    EXPECT_EQ(entry.AliasCrc(), c.aliasCrc);
    EXPECT_EQ(entry.IndexSpare(), 0);
  }
}

TEST(NameIndexTest, UpdateWritesOnlyTheEntryOfTheRecord) {
  ScratchDir dir;
  std::vector<uint8_t> original = Pattern(9 * 20);
  dir.Write("NAMEIDX.BBS", original);
  UserRecord user;
  user.SetName("abc");
  user.SetExtraIndex(-1);
  ExtraUserRecord extra;

  UpdateNameIndex(dir.Path(), 10, user, extra);
  std::vector<uint8_t> now = dir.Read("NAMEIDX.BBS");
  ASSERT_EQ(now.size(), original.size());
  // Record 10 occupies bytes 90 to 98: the CRC of "ABC" little-endian twice, since the alias falls
  // back to the name, and a zero spare byte.
  const uint8_t entry[9] = {0xB7, 0xFC, 0x7C, 0x5C, 0xB7, 0xFC, 0x7C, 0x5C, 0};
  for (size_t i = 0; i < now.size(); ++i) {
    if (i >= 90 && i <= 98) {
      EXPECT_EQ(now[i], entry[i - 90]) << i;
    } else {
      EXPECT_EQ(now[i], original[i]) << i;
    }
  }

  UpdateNameIndex(dir.Path(), 0, user, extra);
  now = dir.Read("NAMEIDX.BBS");
  EXPECT_TRUE(std::equal(entry, entry + 9, now.begin()));
  // Record 0 writes bytes 0 to 8 and stops before byte 9.
  EXPECT_EQ(now[9], original[9]);
}

TEST(NameIndexTest, AbsentIndexIsNotCreatedAndAShortOneGrows) {
  ScratchDir dir;
  UserRecord user;
  user.SetName("Bob");
  ExtraUserRecord extra;
  UpdateNameIndex(dir.Path(), 3, user, extra);
  // A missing index file is not created, and a missing directory raises nothing.
  EXPECT_TRUE(dir.Names().empty());
  UpdateNameIndex(dir.Path() + "missing/", 3, user, extra);  // silent as well

  dir.Write("nameidx.bbs", Pattern(9));
  UpdateNameIndex(dir.Path(), 3, user, extra);
  // The lowercase file is found and written, and no second file appears.
  EXPECT_EQ(dir.Names(), std::set<std::string>{"nameidx.bbs"});
  std::vector<uint8_t> now = dir.Read("nameidx.bbs");
  // Writing record 3 into a 9-byte file extends it to 36 bytes, with the entry at byte 27.
  ASSERT_EQ(now.size(), 36u);
  NameIndexEntry written;
  std::copy(now.begin() + 27, now.end(), written.Bytes.begin());
  EXPECT_EQ(written.NameCrc(), NameCrc("BOB"));
}

}  // namespace
}  // namespace vuvi
