#include "search/sort_engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/io.h"

namespace vuvi {

SortGeometry ComputeSortGeometry(size_t largestFreeBlock, uint16_t itemSize) {
  // Floating-point arithmetic with truncation toward zero, as the page layout of the work
  // file depends on these exact numbers.
  const double budget =
      static_cast<double>(largestFreeBlock) - 2.0 * static_cast<double>(itemSize) - 2000.0;
  SortGeometry g;
  if (itemSize == 0) {
    g.Result = kSortItemTooSmall;
    return g;
  }
  const auto slots = static_cast<int64_t>(std::trunc(budget / 65534.0 + 1.0));
  g.SlotCount = static_cast<int>(std::max<int64_t>(slots, 3));
  const auto blocks = static_cast<int64_t>(std::trunc(budget / kSortBlockBytes)) / g.SlotCount;
  g.BlocksPerPage = static_cast<int>(blocks > 20 ? blocks - blocks % 4 : blocks);
  if (g.BlocksPerPage <= 0) {
    g.BlocksPerPage = 0;
    g.Result = kSortNoMemory;
    return g;
  }
  g.PageBytes = static_cast<uint32_t>(g.BlocksPerPage) * kSortBlockBytes;
  g.ItemsPerPage = static_cast<int>(g.PageBytes / itemSize);
  if (g.ItemsPerPage <= 0) g.Result = kSortNoMemory;
  return g;
}

// ---------------------------------------------------------------------------------------
// Work file

bool SortWorkFile::Create(const std::string& dir) {
  CloseAndDelete();
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kSortWorkFileName;
  // Whatever stands under the name is removed first; the exclusive, no-follow create then
  // fails rather than write through a file or link planted in between.
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = std::move(path);
  return true;
}

bool SortWorkFile::WriteAt(uint64_t offset, const uint8_t* data, size_t bytes) {
  if (fd_ < 0) return false;
  int err = 0;
  return WriteAll(fd_, data, bytes, static_cast<off_t>(offset), err) == bytes;
}

bool SortWorkFile::ReadAt(uint64_t offset, uint8_t* data, size_t bytes) {
  if (fd_ < 0) return false;
  int err = 0;
  return ReadAll(fd_, data, bytes, static_cast<off_t>(offset), err) == bytes;
}

void SortWorkFile::CloseAndDelete() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(path_.c_str());
  path_.clear();
}

// ---------------------------------------------------------------------------------------
// Paged item array

Sorter::Sorter(uint16_t itemSize, const SortGeometry& geometry, std::string workDir)
    : ItemSize(itemSize),
      SlotCount(geometry.SlotCount),
      BlocksPerPage(geometry.BlocksPerPage),
      PageBytes(geometry.PageBytes),
      ItemsPerPage(geometry.ItemsPerPage),
      Pivot(itemSize),
      Exchange(itemSize),
      WorkDir(std::move(workDir)) {
  Slots.resize(static_cast<size_t>(SlotCount));
  SlotOfPage.assign(static_cast<size_t>(std::max(SlotCount, kSortMaxItems / ItemsPerPage + 2)), -1);
  for (int k = 0; k < SlotCount; ++k) {
    Slots[k].Buffer.assign(PageBytes, 0);
    Slots[k].Page = k;
    SlotOfPage[k] = k;
  }
}

namespace {

int PageOf(const Sorter& s, int item) {
  return item / s.ItemsPerPage;
}

void WritePage(Sorter& s, const PageSlot& slot) {
  if (s.SortResult != kSortOk) return;
  uint64_t offset = static_cast<uint64_t>(slot.Page) * s.PageBytes;
  if (!s.WorkFile.WriteAt(offset, slot.Buffer.data(), s.PageBytes)) {
    s.SortResult = kSortWriteFailed;
  }
}

void ReadPage(Sorter& s, PageSlot& slot) {
  if (s.SortResult != kSortOk) return;
  uint64_t offset = static_cast<uint64_t>(slot.Page) * s.PageBytes;
  if (!s.WorkFile.ReadAt(offset, slot.Buffer.data(), s.PageBytes)) {
    s.SortResult = kSortReadFailed;
  }
}

PageSlot* SlotHolding(Sorter& s, int page) {
  if (page < 0 || page >= static_cast<int>(s.SlotOfPage.size())) return nullptr;
  const int slot = s.SlotOfPage[page];
  return slot < 0 ? nullptr : &s.Slots[slot];
}

// Makes the slot hold another page.
void Relabel(Sorter& s, PageSlot& slot, int page) {
  const int index = static_cast<int>(&slot - s.Slots.data());
  if (s.SlotOfPage[slot.Page] == index) s.SlotOfPage[slot.Page] = -1;
  slot.Page = page;
  s.SlotOfPage[page] = index;
}

// Brings the page of item a into memory, evicting neither the page of item b nor that of
// item c. False when a transfer failed (the sort must stop).
bool BringIn(Sorter& s, int a, int b, int c) {
  const int page = PageOf(s, a);
  if (SlotHolding(s, page) != nullptr) return true;
  const int spareB = PageOf(s, b);
  const int spareC = PageOf(s, c);
  PageSlot* victim = nullptr;
  for (PageSlot& slot : s.Slots) {
    if (slot.Page != spareB && slot.Page != spareC) {
      victim = &slot;
      break;
    }
  }
  if (victim == nullptr) throw std::logic_error("sort: no page slot to spare");
  if (victim->Dirty) WritePage(s, *victim);
  Relabel(s, *victim, page);
  victim->Dirty = false;
  ReadPage(s, *victim);
  return s.SortResult == kSortOk;
}

// The item's bytes; its page must be in memory.
uint8_t* ItemAt(Sorter& s, int item) {
  PageSlot* slot = SlotHolding(s, PageOf(s, item));
  if (slot == nullptr) throw std::logic_error("sort: item page not in memory");
  return slot->Buffer.data() + static_cast<size_t>(item % s.ItemsPerPage) * s.ItemSize;
}

void SwapItems(Sorter& s, int i, int j) {
  uint8_t* a = ItemAt(s, i);
  uint8_t* b = ItemAt(s, j);
  std::memcpy(s.Exchange.data(), a, s.ItemSize);
  std::memcpy(a, b, s.ItemSize);
  std::memcpy(b, s.Exchange.data(), s.ItemSize);
  SlotHolding(s, PageOf(s, i))->Dirty = true;
  SlotHolding(s, PageOf(s, j))->Dirty = true;
}

// Non-recursive quicksort over the paged array. The larger part of each partition is pushed
// and the smaller one continued, so the stack never holds more than 15 ranges for 32,767
// items. The scans are also bounded by the range, so a comparison that is not a strict
// ordering cannot run them off the array.
void Quicksort(Sorter& s, const SortLessFunc& less) {
  struct Range {
    int L, R;
  };
  std::array<Range, kSortStackDepth> stack{};
  int depth = 0;
  auto push = [&](int l, int r) {
    if (depth == kSortStackDepth) throw std::logic_error("sort: range stack full");
    stack[depth++] = {l, r};
  };
  if (s.ItemCount > 0) push(0, s.ItemCount - 1);
  while (depth > 0) {
    auto [L, R] = stack[--depth];
    do {
      int i = L;
      int j = R;
      const int mid = (L + R) / 2;
      if (!BringIn(s, mid, i, j)) return;
      std::memcpy(s.Pivot.data(), ItemAt(s, mid), s.ItemSize);
      const uint8_t* pivot = s.Pivot.data();
      do {
        if (!BringIn(s, i, j, mid)) return;
        while (i < R && less(ItemAt(s, i), pivot)) {
          ++i;
          if (!BringIn(s, i, j, mid)) return;
        }
        if (!BringIn(s, j, i, mid)) return;
        while (j > L && less(pivot, ItemAt(s, j))) {
          --j;
          if (!BringIn(s, j, i, mid)) return;
        }
        if (i <= j) {
          if (i != j) SwapItems(s, i, j);
          ++i;
          --j;
        }
      } while (i <= j);
      if (j - L < R - i) {
        if (i < R) push(i, R);
        R = j;
      } else {
        if (L < j) push(L, j);
        L = i;
      }
    } while (L < R);
  }
}

}  // namespace

void SortPut(Sorter& s, const void* item) {
  if (s.SortResult != kSortOk || s.Phase != SortPhase::Input) return;
  if (s.ItemCount >= kSortMaxItems) {
    s.SortResult = kSortTooManyItems;
    return;
  }
  PageSlot& last = s.Slots.back();
  if (s.InputIndex == 0 && s.InputPage >= s.SlotCount) {
    // The page to be filled has no slot of its own: it passes through the last slot, whose
    // current page goes to the work file first.
    if (s.InputPage == s.SlotCount) {
      if (!s.WorkFile.Create(s.WorkDir)) {
        s.SortResult = kSortCreateFailed;
        return;
      }
      // Reserve the places of the pages still held in the other slots.
      for (int k = 0; k < s.SlotCount - 1; ++k) WritePage(s, s.Slots[k]);
    }
    WritePage(s, last);
    Relabel(s, last, last.Page + 1);
    if (s.SortResult != kSortOk) return;
  }
  PageSlot& slot = s.InputPage < s.SlotCount ? s.Slots[s.InputPage] : last;
  std::memcpy(slot.Buffer.data() + static_cast<size_t>(s.InputIndex) * s.ItemSize, item,
              s.ItemSize);
  ++s.ItemCount;
  if (++s.InputIndex == s.ItemsPerPage) {
    s.InputIndex = 0;
    ++s.InputPage;
  }
}

void SortGet(Sorter& s, void* item) {
  if (s.SortResult != kSortOk || s.Phase != SortPhase::Output) return;
  if (s.OutputPosition >= s.ItemCount) return;
  const int lastItem = s.ItemCount - 1;
  if (!BringIn(s, s.OutputPosition, lastItem, lastItem)) return;
  std::memcpy(item, ItemAt(s, s.OutputPosition), s.ItemSize);
  ++s.OutputPosition;
}

bool SortAtEnd(const Sorter& s) {
  return s.SortResult != kSortOk || s.OutputPosition >= s.ItemCount;
}

uint16_t RunSort(uint16_t itemSize, const SortInputProc& input, const SortLessFunc& less,
                 const SortOutputProc& output, const SortSettings& settings) {
  if (itemSize <= 1) return kSortItemTooSmall;
  const SortGeometry geometry = ComputeSortGeometry(settings.MemoryBudget, itemSize);
  if (geometry.Result != kSortOk) return geometry.Result;

  // The work file is deleted by the sorter's destructor on every way out, also when a
  // procedure of the caller throws.
  Sorter s(itemSize, geometry, settings.WorkDir);
  s.Phase = SortPhase::Input;
  if (input) input(s);
  if (s.SortResult == kSortOk) {
    // No page has a valid copy on disk yet.
    for (PageSlot& slot : s.Slots) slot.Dirty = true;
    s.Phase = SortPhase::Sorting;
    Quicksort(s, less);
  }
  s.OutputPosition = 0;
  if (s.SortResult == kSortOk) {
    s.Phase = SortPhase::Output;
    if (output) output(s);
  }
  s.Phase = SortPhase::Done;
  s.WorkFile.CloseAndDelete();
  return s.SortResult;
}

}  // namespace vuvi
