// Sort engine speed: a full hit list of the user search, and the most items the engine takes,
// held in memory and paged through the work file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "search/sort_engine.h"

namespace {

// Bytes per item handed to the sort engine.
constexpr uint16_t kHitSize = 66;

// Items whose first 36 bytes hold a counted name, as the search's hits do.
std::vector<uint8_t> MakeItems(int count, uint16_t size) {
  // A fixed seed gives the same items on every run.
  std::mt19937 random(42);
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::vector<uint8_t> items(static_cast<size_t>(count) * size);
  for (int n = 0; n < count; ++n) {
    uint8_t* item = items.data() + static_cast<size_t>(n) * size;
    // Each name is 20 letters (min(20, 65)); the rest of the item stays zero.
    const int length = std::min<int>(20, size - 1);
    item[0] = static_cast<uint8_t>(length);
    for (int c = 1; c <= length; ++c) item[c] = static_cast<uint8_t>(letter(random));
  }
  return items;
}

// Compares the shared prefix first, and on a tie the shorter name sorts first, so "AB" comes
// before "ABC".
bool NameLess(const uint8_t* a, const uint8_t* b) {
  const int common = std::min(a[0], b[0]);
  const int order = std::memcmp(a + 1, b + 1, static_cast<size_t>(common));
  return order != 0 ? order < 0 : a[0] < b[0];
}

class BenchDir {
 public:
  BenchDir() {
    char pattern[] = "/tmp/vuvi-sort-bench-XXXXXX";
    char* made = ::mkdtemp(pattern);
    path_ = made != nullptr ? made : "";
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Only count and the memory budget differ between the three benchmarks; 255 items take 255 × 66 =
// 16,830 bytes, well under 300,000.
void SortItems(benchmark::State& state, int count, size_t budget) {
  const std::vector<uint8_t> items = MakeItems(count, kHitSize);
  BenchDir dir;
  std::vector<uint8_t> out(kHitSize);
  for (auto _ : state) {
    uint16_t result = vuvi::RunSort(
        kHitSize,
        [&](vuvi::Sorter& s) {
          // The put callback feeds every item and the get callback drains until SortAtEnd,
          // overwriting out each time.
          for (int n = 0; n < count; ++n) vuvi::SortPut(s, items.data() + n * kHitSize);
        },
        NameLess,
        [&](vuvi::Sorter& s) {
          while (!vuvi::SortAtEnd(s)) vuvi::SortGet(s, out.data());
        },
        {budget, dir.Path()});
    // Any result other than kSortOk marks the run as failed rather than timed.
    if (result != vuvi::kSortOk) state.SkipWithError("sort failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_SortFullHitList(benchmark::State& state) {
  SortItems(state, 255, 300000);
}
void BM_SortMostItemsInMemory(benchmark::State& state) {
  // Same item count as the next benchmark, with ten times its budget.
  SortItems(state, vuvi::kSortMaxItems, 3000000);
}
void BM_SortMostItemsThroughWorkFile(benchmark::State& state) {
  SortItems(state, vuvi::kSortMaxItems, 300000);
}

BENCHMARK(BM_SortFullHitList);
BENCHMARK(BM_SortMostItemsInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortMostItemsThroughWorkFile)->Unit(benchmark::kMillisecond);

}  // namespace
