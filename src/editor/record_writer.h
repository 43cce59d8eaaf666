#pragma once
// The one way the editor writes a user or extra record: merged with what the BBS wrote to the
// same record since the editor loaded it. The write entry points for the current records are
// WriteCurrentUser and WriteCurrentExtra (session.h); this header holds the merge itself.

#include <cstdint>
#include <span>
#include <vector>

#include "data/record_layout.h"

namespace vuvi {

struct MergeResult {
  // Fields both sides changed to different values: the sysop's value was kept.
  std::vector<const char*> Overwritten;
  // The merged record differs from the sysop's buffer: the BBS's changes were taken.
  bool TookStored = false;
};

// Field by field: a field the sysop changed (mine differs from base) takes mine; any other
// field keeps what the file holds now. `stored` holds the record as read from the file and is
// turned into the merged record.
MergeResult MergeRecord(std::span<const FieldSpan> layout, std::span<const uint8_t> base,
                        std::span<const uint8_t> mine, std::span<uint8_t> stored);

}  // namespace vuvi
