/*
 * Exercises the external sort engine through RunSort. RunSort takes an item size, an input
 * procedure that feeds items with SortPut, a less-than comparison and an output procedure that
 * drains items with SortGet until SortAtEnd, plus settings holding a memory budget and a work
 * directory. The Sort helper wraps this protocol and records what the output side saw. Items carry
 * a big-endian key and a serial-based payload, so the checks catch both misordering and damaged
 * bytes. Further tests cover the geometry derived from the budget, thrown exceptions, failed file
 * operations, and links or stale files under the work file name.
 */
#include "search/sort_engine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vuvi {
namespace {

namespace fs = std::filesystem;

// A fresh directory for one test's work file, removed afterwards.
class WorkDir {
 public:
  // mkdtemp replaces the XXXXXX in the buffer and creates a directory with that unique name; if it
  // fails, path_ stays empty.
  WorkDir() {
    char pattern[] = "/tmp/vuvi-sort-XXXXXX";
    char* made = ::mkdtemp(pattern);
    path_ = made != nullptr ? std::string(made) : std::string();
  }
  // The error_code overload keeps the destructor from throwing and removes whatever the sort left
  // in the directory.
  ~WorkDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  // This is the path where the engine places its work file, so tests can check whether the file
  // exists at a given moment.
  fs::path WorkFile() const { return fs::path(path_) / kSortWorkFileName; }

 private:
  std::string path_;
};

// Items carry a 4-byte big-endian key (so byte order is key order) and a payload that
// depends on the item's serial number, so that any byte mixed up on the way shows.
using Item = std::vector<uint8_t>;

// Payload byte b is serial * 31 + b * 7 + 1 truncated to 8 bits; for example, serial 5 and b = 10
// give 226. The first min(4, size) bytes are then overwritten with the key, most significant byte
// first, so a 2-byte item keeps only the key's top 16 bits.
Item MakeItem(uint16_t size, uint32_t key, uint32_t serial) {
  Item item(size);
  for (size_t b = 0; b < size; ++b) item[b] = static_cast<uint8_t>(serial * 31 + b * 7 + 1);
  const uint8_t keyBytes[4] = {static_cast<uint8_t>(key >> 24), static_cast<uint8_t>(key >> 16),
                               static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key)};
  std::memcpy(item.data(), keyBytes, std::min<size_t>(4, size));
  return item;
}

// Only the key prefix is compared, so items with equal keys compare equal whatever their payloads,
// and ties have no fixed order.
bool KeyLess(uint16_t size, const uint8_t* a, const uint8_t* b) {
  return std::memcmp(a, b, std::min<size_t>(4, size)) < 0;
}

// Everything one RunSort call reports or exposes to its procedures when driven through Sort.
struct SortRun {
  uint16_t Result = 0;
  std::vector<Item> Out;
  int InputCalls = 0;
  int OutputCalls = 0;
  bool AtEndOnEntry = false;  // what the output procedure saw before its first SortGet
  bool WorkFileSeen = false;  // the work file existed while the items were handed back
};

// The work file path is worked out up front so the output procedure can check for it while items
// are handed back; symlink_status makes a link count as present even when its target is missing.
SortRun Sort(const std::vector<Item>& items, uint16_t size, const SortSettings& settings) {
  SortRun run;
  const fs::path workFile = fs::path(settings.WorkDir) / kSortWorkFileName;
  run.Result = RunSort(
      size,
      [&](Sorter& s) {
        ++run.InputCalls;
        for (const Item& item : items) SortPut(s, item.data());
      },
      [size](const uint8_t* a, const uint8_t* b) { return KeyLess(size, a, b); },
      [&](Sorter& s) {
        ++run.OutputCalls;
        run.AtEndOnEntry = SortAtEnd(s);
        run.WorkFileSeen = fs::exists(fs::symlink_status(workFile));
        while (!SortAtEnd(s)) {
          Item item(size);
          SortGet(s, item.data());
          run.Out.push_back(std::move(item));
        }
      },
      settings);
  return run;
}

// The largest free block that gives 3 slots of one 128-byte block each.
size_t TinyBudget(uint16_t itemSize) {
  // By the geometry cases below, the engine first reserves 2000 bytes plus two items and then
  // splits the rest over three slots. This is therefore the smallest budget that gives each slot
  // one 128-byte block, and one byte less is refused.
  return 2000 + 2 * itemSize + 3 * 128;
}

// A seeded mt19937 gives the same items on every run; keys fall in 0 to keyRange - 1, and serial n
// varies the payload.
std::vector<Item> RandomItems(uint16_t size, int count, uint32_t keyRange, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<uint32_t> key(0, keyRange - 1);
  std::vector<Item> items;
  for (int n = 0; n < count; ++n) items.push_back(MakeItem(size, key(random), n));
  return items;
}

// The output is the input in ascending key order, every item whole.
void ExpectSortedPermutation(const std::vector<Item>& in, const std::vector<Item>& out,
                             uint16_t size) {
  // An ASSERT inside this void helper returns only from the helper, not from the calling test.
  ASSERT_EQ(out.size(), in.size());
  for (size_t n = 1; n < out.size(); ++n) {
    // Adjacent pairs are checked with the same key comparison the sort used, so equal keys may
    // come back in any order.
    ASSERT_FALSE(KeyLess(size, out[n].data(), out[n - 1].data())) << "out of order at " << n;
  }
  // Sorting both copies as whole byte vectors turns this into a multiset comparison: a lost,
  // duplicated or altered item makes them differ.
  std::vector<Item> a = in, b = out;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_TRUE(a == b) << "items lost or changed";
}

TEST(SortGeometry, DerivedFromLargestFreeBlock) {
  struct Case {
    size_t largest;
    uint16_t itemSize;
    uint16_t result;
    int slots, blocks;
    uint32_t pageBytes;
    int itemsPerPage;
  };
  // PageBytes is BlocksPerPage * 128 and ItemsPerPage is PageBytes / itemSize rounded down, so 508
  // blocks give 65024 bytes and 985 items of 66 bytes. With 66 * 128 bytes over three slots, each
  // slot gets 22 blocks, rounded down to 20, while 57 * 128 gives 19, which stays. A 200-byte item
  // does not fit a 128-byte page, so ItemsPerPage is 0 and the sort is refused.
  const Case cases[] = {
      {300000, 66, kSortOk, 5, 464, 59392, 899},
      // 640 KB: ten slots of 510 blocks, rounded down to 508.
      {655360, 66, kSortOk, 10, 508, 65024, 985},
      // Budget of exactly two pages' worth still gives the minimum of 3 slots.
      {2000 + 4 + 131068, 2, kSortOk, 3, 340, 43520, 21760},
      // 22 blocks per slot are rounded down to a multiple of 4; 20 and below are not.
      {2000 + 4 + 66 * 128, 2, kSortOk, 3, 20, 2560, 1280},
      {2000 + 4 + 60 * 128, 2, kSortOk, 3, 20, 2560, 1280},
      {2000 + 4 + 57 * 128, 2, kSortOk, 3, 19, 2432, 1216},
      {TinyBudget(66), 66, kSortOk, 3, 1, 128, 1},
      {TinyBudget(8), 8, kSortOk, 3, 1, 128, 16},
      // Too little for one block per slot, or for one item per page.
      {TinyBudget(66) - 1, 66, kSortNoMemory, 3, 0, 0, 0},
      {TinyBudget(200), 200, kSortNoMemory, 3, 1, 128, 0},
      {0, 66, kSortNoMemory, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.largest << " bytes, items of " << c.itemSize);
    SortGeometry g = ComputeSortGeometry(c.largest, c.itemSize);
    EXPECT_EQ(g.Result, c.result);
    EXPECT_EQ(g.SlotCount, c.slots);
    EXPECT_EQ(g.BlocksPerPage, c.blocks);
    // PageBytes and ItemsPerPage are compared only on success; failed cases still pin SlotCount
    // and BlocksPerPage.
    if (c.result == kSortOk) {
      EXPECT_EQ(g.PageBytes, c.pageBytes);
      EXPECT_EQ(g.ItemsPerPage, c.itemsPerPage);
    }
  }
}

TEST(SortEngine, NoItemsEndsAtOnce) {
  WorkDir dir;
  // Settings are the budget and the work directory. Even with no items, each procedure runs once,
  // and the output procedure finds the end at once.
  SortRun run = Sort({}, 66, {300000, dir.Path()});
  EXPECT_EQ(run.Result, kSortOk);
  EXPECT_EQ(run.InputCalls, 1);
  EXPECT_EQ(run.OutputCalls, 1);
  EXPECT_TRUE(run.AtEndOnEntry);
  EXPECT_TRUE(run.Out.empty());
}

TEST(SortEngine, OneItemComesBackUnchanged) {
  WorkDir dir;
  const Item item = MakeItem(66, 0xDEADBEEF, 5);
  SortRun run = Sort({item}, 66, {300000, dir.Path()});
  EXPECT_EQ(run.Result, kSortOk);
  ASSERT_EQ(run.Out.size(), 1u);
  EXPECT_EQ(run.Out[0], item);
  // A single item stays in memory, so no work file appears while it is handed back.
  EXPECT_FALSE(run.WorkFileSeen);
}

TEST(SortEngine, SortsInMemoryAndThroughTheWorkFile) {
  struct Case {
    const char* name;
    uint16_t itemSize;
    size_t budget;
    int count;
    uint32_t keyRange;
    bool usesWorkFile;
  };
  // At 300000 bytes the maximum count of 4-byte items stays in memory but 66-byte items need
  // paging. With TinyBudget(8), three slots of 16 items hold exactly 48, so the 49th item forces
  // the work file.
  const Case cases[] = {
      {"most items, all in memory", 4, 300000, kSortMaxItems, 1u << 30, false},
      {"most items, search-size items, paged", 66, 300000, kSortMaxItems, 1u << 30, true},
      {"one item per page", 66, TinyBudget(66), 500, 1000, true},
      {"sixteen items per page", 8, TinyBudget(8), 1000, 100000, true},
      {"exactly the slots' worth", 8, TinyBudget(8), 48, 100000, false},
      {"one past the slots' worth", 8, TinyBudget(8), 49, 100000, true},
      {"equal keys", 66, TinyBudget(66), 300, 3, true},
      {"all keys equal", 8, TinyBudget(8), 400, 1, true},
      {"two-byte items", 2, 300000, 5000, 1u << 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    // The count doubles as the seed, so each case gets its own reproducible items.
    std::vector<Item> items = RandomItems(c.itemSize, c.count, c.keyRange, c.count);
    SortRun run = Sort(items, c.itemSize, {c.budget, dir.Path()});
    EXPECT_EQ(run.Result, kSortOk);
    ExpectSortedPermutation(items, run.Out, c.itemSize);
    EXPECT_EQ(run.WorkFileSeen, c.usesWorkFile);
    // Whichever path the sort took, the work file is gone once RunSort has returned.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.WorkFile())));
  }
}

TEST(SortEngine, PresortedAndReversedInputThroughTheWorkFile) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "presorted");
    WorkDir dir;
    std::vector<Item> items;
    // Keys run n or 700 - n, covering ascending and descending input at one item per page.
    for (int n = 0; n < 700; ++n) items.push_back(MakeItem(66, reversed ? 700 - n : n, n));
    SortRun run = Sort(items, 66, {TinyBudget(66), dir.Path()});
    EXPECT_EQ(run.Result, kSortOk);
    ExpectSortedPermutation(items, run.Out, 66);
  }
}

// Each block throws from a different procedure; the exception must pass out of RunSort, and the
// work file must be removed on the way out.
TEST(SortEngine, WorkFileIsDeletedWhenAProcedureThrows) {
  const std::vector<Item> items = RandomItems(66, 50, 1000, 1);
  auto less = [](const uint8_t* a, const uint8_t* b) { return KeyLess(66, a, b); };
  auto putAll = [&](Sorter& s) {
    for (const Item& item : items) SortPut(s, item.data());
  };
  {
    SCOPED_TRACE("output throws");
    WorkDir dir;
    bool seen = false;
    // The work file is checked, one item is taken and then the procedure throws, leaving the rest
    // unread.
    auto output = [&](Sorter& s) {
      seen = fs::exists(dir.WorkFile());
      Item item(66);
      SortGet(s, item.data());
      throw std::runtime_error("output gave up");
    };
    EXPECT_THROW(RunSort(66, putAll, less, output, {TinyBudget(66), dir.Path()}),
                 std::runtime_error);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(fs::exists(dir.WorkFile()));
  }
  {
    SCOPED_TRACE("input throws");
    WorkDir dir;
    auto input = [&](Sorter& s) {
      putAll(s);
      throw std::runtime_error("input gave up");
    };
    // The output procedure is left empty because the throw from the input comes before it would be
    // reached.
    EXPECT_THROW(RunSort(66, input, less, {}, {TinyBudget(66), dir.Path()}), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir.WorkFile()));
  }
  {
    SCOPED_TRACE("comparison throws");
    WorkDir dir;
    auto badLess = [](const uint8_t*, const uint8_t*) -> bool {
      throw std::runtime_error("cannot compare");
    };
    EXPECT_THROW(RunSort(66, putAll, badLess, {}, {TinyBudget(66), dir.Path()}),
                 std::runtime_error);
    EXPECT_FALSE(fs::exists(dir.WorkFile()));
  }
}

std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A link under the work file name points into another directory. The sort must still succeed, the
// target's bytes must be unchanged, and the link itself must be gone afterwards.
TEST(SortEngine, PlantedLinkUnderTheWorkFileNameIsNotWrittenThrough) {
  WorkDir dir;
  WorkDir outside;
  const fs::path target = fs::path(outside.Path()) / "precious.dat";
  const std::vector<uint8_t> original = {'k', 'e', 'e', 'p', ' ', 'm', 'e', '\n'};
  std::ofstream(target, std::ios::binary)
      .write(reinterpret_cast<const char*>(original.data()), original.size());
  fs::create_symlink(target, dir.WorkFile());

  std::vector<Item> items = RandomItems(66, 200, 1000, 2);
  SortRun run = Sort(items, 66, {TinyBudget(66), dir.Path()});
  EXPECT_EQ(run.Result, kSortOk);
  ExpectSortedPermutation(items, run.Out, 66);
  EXPECT_EQ(FileBytes(target), original);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.WorkFile())));
}

// A leftover file with every permission bit set sits under the work file name; while the output
// runs, the work file must be readable and writable by its owner only.
TEST(SortEngine, StaleWorkFileIsReplacedAndPrivate) {
  WorkDir dir;
  std::ofstream(dir.WorkFile()) << "left over from a crash";
  fs::permissions(dir.WorkFile(), fs::perms::all);
  fs::perms seen{};
  std::vector<Item> items = RandomItems(8, 100, 1000, 3);
  uint16_t result = RunSort(
      8,
      [&](Sorter& s) {
        for (const Item& item : items) SortPut(s, item.data());
      },
      [](const uint8_t* a, const uint8_t* b) { return KeyLess(8, a, b); },
      [&](Sorter& s) {
        seen = fs::status(dir.WorkFile()).permissions();
        while (!SortAtEnd(s)) {
          Item item(8);
          SortGet(s, item.data());
        }
      },
      {TinyBudget(8), dir.Path()});
  EXPECT_EQ(result, kSortOk);
  // Masking with perms::all drops the set-id and sticky bits before the comparison.
  EXPECT_EQ(seen & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(dir.WorkFile()));
}

// Item sizes 0 and 1 and budgets that are too small are refused before the input, comparison or
// output is called, so the empty work directory is never touched.
TEST(SortEngine, RefusedBeforeAnyProcedureIsCalled) {
  struct Case {
    uint16_t itemSize;
    size_t budget;
    uint16_t result;
  };
  const Case cases[] = {
      {0, 300000, kSortItemTooSmall},
      {1, 300000, kSortItemTooSmall},
      {66, TinyBudget(66) - 1, kSortNoMemory},
      {200, TinyBudget(200), kSortNoMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.itemSize);
    int calls = 0;
    uint16_t result = RunSort(
        c.itemSize, [&](Sorter&) { ++calls; },
        [&](const uint8_t*, const uint8_t*) { return ++calls, false; }, [&](Sorter&) { ++calls; },
        {c.budget, ""});
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(calls, 0);
  }
}

// This puts kSortMaxItems + 11 items. The first put past the limit fails the sort: the count stays
// at the limit, SortAtEnd turns true inside the input procedure, and the output procedure never
// runs.
TEST(SortEngine, TheItemPastTheLimitFailsTheWholeSort) {
  WorkDir dir;
  bool atEndAfterFailure = false;
  int outputCalls = 0;
  uint16_t result = RunSort(
      4,
      [&](Sorter& s) {
        for (uint32_t n = 0; n <= kSortMaxItems + 10; ++n) {
          Item item = MakeItem(4, n, n);
          SortPut(s, item.data());
        }
        atEndAfterFailure = SortAtEnd(s);
        EXPECT_EQ(s.ItemCount, kSortMaxItems);
      },
      [](const uint8_t* a, const uint8_t* b) { return KeyLess(4, a, b); },
      [&](Sorter&) { ++outputCalls; }, {300000, dir.Path()});
  EXPECT_EQ(result, kSortTooManyItems);
  EXPECT_TRUE(atEndAfterFailure);
  EXPECT_EQ(outputCalls, 0);
}

// A directory that does not exist makes creating the work file fail once items spill past the
// slots; the output is then never called.
TEST(SortEngine, WorkFileThatCannotBeCreated) {
  WorkDir dir;
  const std::string missing = dir.Path() + "/no/such/dir";
  std::vector<Item> items = RandomItems(66, 10, 1000, 4);
  SortRun run = Sort(items, 66, {TinyBudget(66), missing});
  EXPECT_EQ(run.Result, kSortCreateFailed);
  EXPECT_EQ(run.OutputCalls, 0);
  // Items within the slots need no work file at all.
  SortRun fits = Sort({items.begin(), items.begin() + 3}, 66, {TinyBudget(66), missing});
  EXPECT_EQ(fits.Result, kSortOk);
  EXPECT_EQ(fits.Out.size(), 3u);
}

// Limits the size of files this process may write, for the lifetime of the object.
class FileSizeLimit {
 public:
  // With SIGXFSZ ignored, a write beyond the limit fails instead of ending the process. Only the
  // soft limit is lowered, and the destructor restores both the old limit and the old handler.
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(SortEngine, PageWriteThatFails) {
  WorkDir dir;
  std::vector<Item> items = RandomItems(66, 10, 1000, 5);
  SortRun run;
  {
    // Room for the two reserved pages only: writing out the third page fails.
    FileSizeLimit limit(2 * 128);
    run = Sort(items, 66, {TinyBudget(66), dir.Path()});
  }
  EXPECT_EQ(run.Result, kSortWriteFailed);
  EXPECT_EQ(run.OutputCalls, 0);
  EXPECT_FALSE(fs::exists(dir.WorkFile()));
}

TEST(SortEngine, PageReadThatFails) {
  WorkDir dir;
  // The comparison cuts the work file short behind the sort's back, so the next page that
  // is read back finds nothing.
  std::vector<Item> items;
  for (uint32_t n = 0; n < 4; ++n) items.push_back(MakeItem(66, n, n));
  int outputCalls = 0;
  uint16_t result = RunSort(
      66,
      [&](Sorter& s) {
        for (const Item& item : items) SortPut(s, item.data());
      },
      [&](const uint8_t* a, const uint8_t* b) {
        std::error_code ec;
        // Each comparison empties the work file, so any page read back after a comparison finds no
        // data; RunSort then reports kSortReadFailed and never calls the output.
        fs::resize_file(dir.WorkFile(), 0, ec);
        return KeyLess(66, a, b);
      },
      [&](Sorter&) { ++outputCalls; }, {TinyBudget(66), dir.Path()});
  EXPECT_EQ(result, kSortReadFailed);
  EXPECT_EQ(outputCalls, 0);
  EXPECT_FALSE(fs::exists(dir.WorkFile()));
}

TEST(SortEngine, InconsistentComparisonStaysWithinTheItems) {
  // A comparison that is no ordering at all must not make the sort run off its array; the
  // items still all come back.
  for (bool answer : {true, false}) {
    WorkDir dir;
    std::vector<Item> items = RandomItems(8, 300, 1000, 6);
    std::vector<Item> out;
    uint16_t result = RunSort(
        8,
        [&](Sorter& s) {
          for (const Item& item : items) SortPut(s, item.data());
        },
        [answer](const uint8_t*, const uint8_t*) { return answer; },
        [&](Sorter& s) {
          while (!SortAtEnd(s)) {
            Item item(8);
            SortGet(s, item.data());
            out.push_back(item);
          }
        },
        {TinyBudget(8), dir.Path()});
    EXPECT_EQ(result, kSortOk);
    // A comparison that always gives the same answer fixes no order, so only the set of items that
    // came back is compared.
    std::sort(items.begin(), items.end());
    std::sort(out.begin(), out.end());
    EXPECT_TRUE(items == out);
  }
}

}  // namespace
}  // namespace vuvi
