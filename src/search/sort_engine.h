#pragma once
// A general sort for fixed-size items that the caller produces and consumes one at a time.
// Items live in a paged array: a few pages stay in memory, further pages are swapped to the
// work file SOWRK.$$$, which exists only while a sort runs.
//
// Use: RunSort(itemSize, input, less, output). `input` hands items in with SortPut, `less`
// compares two items, `output` takes them back in ascending order with SortGet while
// SortAtEnd is false. The result is 0 or the first failure code (kSort... below).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vuvi {

// Result codes of RunSort. The first failure sticks.
constexpr uint16_t kSortOk = 0;
constexpr uint16_t kSortNoMemory = 3;       // the budget does not give one item per page
constexpr uint16_t kSortItemTooSmall = 8;   // item size below 2
constexpr uint16_t kSortTooManyItems = 9;   // a 32,768th item was handed in
constexpr uint16_t kSortWriteFailed = 10;   // a page write to the work file failed
constexpr uint16_t kSortReadFailed = 11;    // a page read from the work file failed
constexpr uint16_t kSortCreateFailed = 12;  // the work file could not be created

constexpr int kSortMaxItems = 32767;
constexpr int kSortBlockBytes = 128;
constexpr int kSortStackDepth = 20;
inline constexpr char kSortWorkFileName[] = "SOWRK.$$$";

struct SortSettings {
  // The size of the largest free block of memory the sort may take its pages from.
  size_t MemoryBudget = 300000;
  // Directory of the work file; empty = the current directory.
  std::string WorkDir;
};

// How the memory budget is cut into pages. Result is kSortOk or kSortNoMemory.
struct SortGeometry {
  uint16_t Result = kSortOk;
  int SlotCount = 0;
  int BlocksPerPage = 0;
  uint32_t PageBytes = 0;
  int ItemsPerPage = 0;
};

// Pure: the page geometry for items of itemSize bytes out of a largest free block.
SortGeometry ComputeSortGeometry(size_t largestFreeBlock, uint16_t itemSize);

// The work file: created fresh under its fixed name (a file or link already standing there is
// removed, never opened or followed), private to the user, and deleted when closed or
// destroyed.
class SortWorkFile {
 public:
  SortWorkFile() = default;
  SortWorkFile(const SortWorkFile&) = delete;
  SortWorkFile& operator=(const SortWorkFile&) = delete;
  ~SortWorkFile() { CloseAndDelete(); }

  bool Create(const std::string& dir);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // Whole-buffer transfers at a byte offset; false unless every byte was transferred.
  bool WriteAt(uint64_t offset, const uint8_t* data, size_t bytes);
  bool ReadAt(uint64_t offset, uint8_t* data, size_t bytes);
  void CloseAndDelete();

 private:
  int fd_ = -1;
  std::string path_;
};

// One in-memory page.
struct PageSlot {
  std::vector<uint8_t> Buffer;
  int Page = 0;
  bool Dirty = false;
};

enum class SortPhase { Input, Sorting, Output, Done };

// The state of one running sort. RunSort owns it; the caller's procedures get it by reference
// to call SortPut, SortGet and SortAtEnd.
struct Sorter {
  Sorter(uint16_t itemSize, const SortGeometry& geometry, std::string workDir);
  Sorter(const Sorter&) = delete;
  Sorter& operator=(const Sorter&) = delete;

  uint16_t ItemSize;
  int ItemCount = 0;
  uint16_t SortResult = kSortOk;
  int SlotCount;
  int BlocksPerPage;
  uint32_t PageBytes;
  int ItemsPerPage;
  std::vector<PageSlot> Slots;
  std::vector<int> SlotOfPage;  // index of the slot holding each page, -1 for none
  int InputPage = 0;
  int InputIndex = 0;
  int OutputPosition = 0;
  std::vector<uint8_t> Pivot;
  std::vector<uint8_t> Exchange;
  std::string WorkDir;
  SortWorkFile WorkFile;
  SortPhase Phase = SortPhase::Input;
};

using SortInputProc = std::function<void(Sorter&)>;
// True when item a sorts before item b (both ItemSize bytes).
using SortLessFunc = std::function<bool(const uint8_t* a, const uint8_t* b)>;
using SortOutputProc = std::function<void(Sorter&)>;

// The whole sort: input once, the comparison as often as needed, output once.
uint16_t RunSort(uint16_t itemSize, const SortInputProc& input, const SortLessFunc& less,
                 const SortOutputProc& output, const SortSettings& settings = {});

// Only from within the input procedure: copies ItemSize bytes from item into the sort.
void SortPut(Sorter& sorter, const void* item);
// Only from within the output procedure: copies the next item in ascending order into item
// (ItemSize bytes). Does nothing once every item has been handed back or a failure occurred.
void SortGet(Sorter& sorter, void* item);
// True when every item has been handed back, or when the sort has failed.
bool SortAtEnd(const Sorter& sorter);

}  // namespace vuvi
