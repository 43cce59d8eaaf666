/*
 * Writes one record under a merge. WriteMergedRecord checks that the file and record still exist
 * and locks the record's range. It then reads what is stored, checks that it is still the same
 * record, and merges field by field with MergeRecord. It writes only when the merge changed the
 * stored bytes. Afterwards the caller's mine and base both hold the stored record, so the next
 * write merges against it.
 */
#include "data/merged_write.h"

#include <algorithm>

#include "platform/errors.h"

namespace vuvi {

MergeResult MergeRecord(std::span<const FieldSpan> layout, std::span<const uint8_t> base,
                        std::span<const uint8_t> mine, std::span<uint8_t> stored) {
  MergeResult result;
  for (const FieldSpan& field : layout) {
    const auto range = [&field](auto bytes) { return bytes.subspan(field.Offset, field.Size); };
    const auto baseBytes = range(base), mineBytes = range(mine);
    const auto storedBytes = range(stored);
    // For base 5, mine 6 and stored 7, the field becomes 6 and is reported overwritten; with
    // stored 6 it is not reported. Bytes outside every field keep the stored value.
    if (std::equal(mineBytes.begin(), mineBytes.end(), baseBytes.begin())) continue;
    const bool storedChanged =
        !std::equal(storedBytes.begin(), storedBytes.end(), baseBytes.begin());
    const bool sameChange = std::equal(storedBytes.begin(), storedBytes.end(), mineBytes.begin());
    if (storedChanged && !sameChange) result.Overwritten.push_back(field.Name);
    std::copy(mineBytes.begin(), mineBytes.end(), storedBytes.begin());
  }
  result.TookStored = !std::equal(stored.begin(), stored.end(), mine.begin());
  return result;
}

namespace {

class RangeLock {
 public:
  // The lock is taken on construction. The destructor unlocks only a lock actually held, so every
  // return and every thrown read error below releases it.
  RangeLock(RecordFile& file, uint32_t n, int waitMs)
      : file_(file), n_(n), outcome_(file.LockRecord(n, waitMs)) {}
  ~RangeLock() {
    if (outcome_ == LockOutcome::Locked) file_.UnlockRecord(n_);
  }
  RangeLock(const RangeLock&) = delete;
  RangeLock& operator=(const RangeLock&) = delete;
  LockOutcome Outcome() const { return outcome_; }

 private:
  RecordFile& file_;
  uint32_t n_;
  LockOutcome outcome_;
};

}  // namespace

MergedWrite WriteMergedRecord(RecordFile& file, uint32_t n, std::span<const FieldSpan> layout,
                              std::span<uint8_t> mine, std::span<uint8_t> base, int lockWaitMs,
                              RecordIdentity sameRecord) {
  MergedWrite result;
  if (!file.FollowPath()) {
    result.Refusal = WriteRefusal::FileGone;
    return result;
  }
  if (!file.Holds(n)) {
    result.Refusal = WriteRefusal::RecordMissing;
    return result;
  }
  std::vector<uint8_t> stored(mine.size());
  const bool ownChanges = !std::equal(mine.begin(), mine.end(), base.begin());
  const auto adoptStored = [&] {
    result.Merge.TookStored = !std::equal(stored.begin(), stored.end(), mine.begin());
    std::copy(stored.begin(), stored.end(), mine.begin());
    std::copy(stored.begin(), stored.end(), base.begin());
  };
  if (!ownChanges) {
    if (!file.Read(n, stored)) throw RunTimeError(kErrDiskRead, "read", file.Path());
    if (sameRecord != nullptr && !sameRecord(stored, base)) {
      result.Refusal = WriteRefusal::RecordMoved;
      return result;
    }
    result.Unchanged = true;
    adoptStored();
    return result;
  }
  const RangeLock lock(file, n, lockWaitMs);
  // Only a timeout refuses; any other outcome goes on to read and merge.
  if (lock.Outcome() == LockOutcome::TimedOut) {
    result.Refusal = WriteRefusal::LockTimedOut;
    return result;
  }
  if (!file.Read(n, stored)) throw RunTimeError(kErrDiskRead, "read", file.Path());
  if (sameRecord != nullptr && !sameRecord(stored, base)) {
    result.Refusal = WriteRefusal::RecordMoved;
    return result;
  }
  // The copy tells whether the merge changed anything and becomes Before when it did.
  std::vector<uint8_t> before = stored;
  result.Merge = MergeRecord(layout, base, mine, stored);
  result.Unchanged = stored == before;
  if (!result.Unchanged) {
    file.Write(n, stored);
    result.Before = std::move(before);
  }
  adoptStored();
  return result;
}

}  // namespace vuvi
