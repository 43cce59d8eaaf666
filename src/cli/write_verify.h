#pragma once
// --verify for the writing subcommands: the records written are read back after a wait, and
// each field that no longer holds the written value is reported with the programs that hold
// the file open (a BBS under DOSBox may write its older copy of a record after ours).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/field_codec.h"
#include "data/record_layout.h"

namespace vuvi::cli {

class WriteVerifier {
 public:
  // Notes a written record: changed are the fields the write set, written the record as written.
  void Add(const std::string& path, uint32_t n, std::vector<FieldSpan> changed,
           std::span<const uint8_t> written);
  // Waits seconds, reads every noted record again and reports each field that lost its
  // written value to Err. Returns kExitReverted when one did, else kExitOk.
  int Verify(CliContext& context, int seconds) const;

 private:
  struct Written {
    std::string Path;
    uint32_t Record;
    std::vector<FieldSpan> Fields;
    std::vector<uint8_t> Bytes;
  };
  std::vector<Written> written_;
};

// The file holders of paths as the lines `check` prints: "PATH: open in NAME (pid N)" and, for
// DOSBox, a word on what that means.
std::vector<std::string> HolderLines(const std::vector<std::string>& paths);

}  // namespace vuvi::cli
