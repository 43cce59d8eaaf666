/*
 * Collects the records a writing subcommand wrote and later reads each one back to report fields
 * whose bytes no longer match. Add keeps a copy of the written bytes with the fields the write
 * set. Verify must run after all the Add calls: it waits once, rereads every noted record at its
 * written length, and lets RevertedFields pick the fields that differ. HolderLines separately
 * lists, path by path, the programs that hold each file open.
 */
#include "cli/write_verify.h"

#include <chrono>
#include <thread>

#include "data/write_check.h"
#include "platform/file_holders.h"
#include "platform/record_file.h"

namespace vuvi::cli {

void WriteVerifier::Add(const std::string& path, uint32_t n, std::vector<FieldSpan> changed,
                        std::span<const uint8_t> written) {
  // A write that set no field is not noted, so Verify never rereads it; with nothing noted, Verify
  // returns at once without waiting.
  if (changed.empty()) return;
  // The written bytes are copied, so the caller may reuse its buffer after Add returns.
  written_.push_back({path, n, std::move(changed), {written.begin(), written.end()}});
}

int WriteVerifier::Verify(CliContext& context, int seconds) const {
  if (written_.empty()) return kExitOk;
  // One wait covers all noted records rather than one wait per record.
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  int code = kExitOk;
  for (const Written& record : written_) {
    RecordFile file;
    std::vector<uint8_t> now(record.Bytes.size());
    // A record that cannot be opened or read counts as reverted; the loop goes on with the next
    // record.
    if (!file.OpenReadOnly(record.Path, static_cast<uint32_t>(now.size())) ||
        !file.Read(record.Record, now)) {
      context.Err << "vuvivuda: " << record.Path << ": record " << record.Record
                  << " cannot be read back\n";
      code = kExitReverted;
      continue;
    }
    const std::vector<RevertedField> reverted = RevertedFields(record.Fields, record.Bytes, now);
    if (reverted.empty()) continue;
    code = kExitReverted;
    // Holders are looked up once per record that lost a field, and the same text is added to each
    // of its lines.
    const std::string holders = DescribeHolders(FindFileHolders({record.Path}));
    for (const RevertedField& field : reverted) {
      const FieldSpan* codec = FindField(record.Fields, field.Name);
      // Both values pass through the same field span's EncodeField, so the old and new values
      // print in the same form.
      context.Err << "vuvivuda: " << record.Path << ": record " << record.Record << ": "
                  << field.Name << " was written as " << EncodeField(*codec, record.Bytes).dump()
                  << " and holds " << EncodeField(*codec, now).dump() << " now";
      if (!holders.empty()) context.Err << " (open in " << holders << ")";
      context.Err << '\n';
    }
  }
  return code;
}

std::vector<std::string> HolderLines(const std::vector<std::string>& paths) {
  std::vector<std::string> lines;
  for (const std::string& path : paths) {
    const std::vector<FileHolder> holders = FindFileHolders({path});
    for (const FileHolder& holder : holders) {
      std::string line =
          path + ": open in " + holder.Program + " (pid " + std::to_string(holder.Pid) + ")";
      if (holder.IsDosBox) {
        line += "; DOSBox passes no record locks and may write a record back over ours";
      }
      lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace vuvi::cli
