#pragma once
// Checking a save after the fact: another program that holds a user file open (a BBS under
// DOSBox) may write its older copy of the record over the editor's save some time later. Each
// write is read back about a second after it, and once more a few seconds after it, while the
// editor runs; a field that lost the saved value is shown in a popup that offers to write the
// sysop's values again or to keep what the file holds.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "data/record_layout.h"

namespace vuvi {

struct Session;

enum class CheckedFile : uint8_t { Users, Extra };

struct PendingWriteCheck {
  CheckedFile File = CheckedFile::Users;
  uint32_t Record = 0;
  std::vector<uint8_t> Written;   // the whole record as written
  std::vector<FieldSpan> Fields;  // the fields the write changed: these are checked
  int64_t WrittenAtMs = 0;        // on the clock's steady scale
  size_t ChecksDone = 0;
};

// The writes still to be read back, one per record (a later write of a record replaces it).
struct WriteChecks {
  std::vector<PendingWriteCheck> Pending;
};

// When the checks of a write fall, counted from the write.
inline constexpr int64_t kWriteCheckDelaysMs[] = {1000, 5000};

// Registers a write of record n for checking: changed are the fields the sysop changed (the
// ones checked), written the record as written. A write that changed nothing needs no check.
void RegisterWriteCheck(Session& session, CheckedFile file, uint32_t n,
                        std::vector<FieldSpan> changed, std::span<const uint8_t> written);

// The steady-clock time of the next check due, or nothing when no write waits to be checked.
std::optional<int64_t> NextWriteCheckDue(const Session& session);

// Reads back every record whose check is due. A field that lost its saved value opens the
// popup; its answer writes the values again or keeps the file's, and the browse screen then
// loads the record anew.
void RunDueWriteChecks(Session& session);

}  // namespace vuvi
