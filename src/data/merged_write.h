#pragma once
// Writing one record of a file the BBS writes too: the record as stored now is read and merged
// field by field with the writer's changes, then written whole, in place, in one write, under
// an advisory lock on the record's byte range.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/record_layout.h"
#include "platform/record_file.h"

namespace vuvi {

struct MergeResult {
  // Fields both sides changed to different values: the writer's value was kept.
  std::vector<const char*> Overwritten;
  // The merged record differs from the writer's buffer: changes stored meanwhile were taken.
  bool TookStored = false;
};

// Field by field: a field the writer changed (mine differs from base) takes mine; any other
// field keeps what the file holds now. `stored` holds the record as read from the file and is
// turned into the merged record.
MergeResult MergeRecord(std::span<const FieldSpan> layout, std::span<const uint8_t> base,
                        std::span<const uint8_t> mine, std::span<uint8_t> stored);

enum class WriteRefusal {
  None,
  FileGone,       // nothing at the file's path any more: nothing was written
  RecordMissing,  // the file no longer reaches the record (it was cut): nothing was written
};

struct MergedWrite {
  WriteRefusal Refusal = WriteRefusal::None;
  bool LockTimedOut = false;  // written all the same, without the lock
  MergeResult Merge;
  bool Written() const { return Refusal == WriteRefusal::None; }
};

// Writes record n of file: follows the file its path names now (reopened when it was
// replaced), waits at most lockWaitMs for the record's range lock, merges mine against base
// with what is stored, writes the result, and leaves it in both mine and base. A failed read
// or write throws RunTimeError.
MergedWrite WriteMergedRecord(RecordFile& file, uint32_t n, std::span<const FieldSpan> layout,
                              std::span<uint8_t> mine, std::span<uint8_t> base, int lockWaitMs);

}  // namespace vuvi
