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
  FileGone,       // nothing at the file's path any more
  RecordMissing,  // the file no longer reaches the record (it was cut)
  RecordMoved,    // the record no longer holds the user that was read (a pack renumbered it)
  LockTimedOut,   // another program held the record's lock for the whole wait
};

struct MergedWrite {
  WriteRefusal Refusal = WriteRefusal::None;  // when refused, nothing was written
  // The merged record equals what the file holds: nothing needed writing, and nothing was.
  bool Unchanged = false;
  MergeResult Merge;
  // When bytes were written: the record as the file held it just before.
  std::vector<uint8_t> Before;
  bool Written() const { return Refusal == WriteRefusal::None; }
};

// Whether the record the file holds now is still the one base was read as.
using RecordIdentity = bool (*)(std::span<const uint8_t> onDisk, std::span<const uint8_t> base);

// Writes record n of file: follows the file its path names now (reopened when it was
// replaced), waits at most lockWaitMs for the record's range lock, checks the record's
// identity against base, merges mine against base with what is stored and writes the result
// when it differs from what is stored; the record as stored then is left in both mine and
// base. Without a change of its own (mine equals base) nothing is locked or written: the
// record is only read again. A failed read or write throws RunTimeError.
MergedWrite WriteMergedRecord(RecordFile& file, uint32_t n, std::span<const FieldSpan> layout,
                              std::span<uint8_t> mine, std::span<uint8_t> base, int lockWaitMs,
                              RecordIdentity sameRecord = nullptr);

}  // namespace vuvi
