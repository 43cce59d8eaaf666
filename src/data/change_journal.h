#pragma once
// The change journal: one JSON line in VUVIVUDA.JNL for every record write that changed a byte,
// from the editor and the command line alike. An entry names who wrote what, when and through
// which command, lists each changed field as old -> new, and holds the record's bytes before and
// after, so that the entry alone can put the record back.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/record_layout.h"
#include "platform/clock.h"
#include "platform/shared_log.h"

namespace vuvi {

constexpr const char* kJournalName = "VUVIVUDA.JNL";

struct JournalChange {
  std::string Field;
  nlohmann::ordered_json Old;  // null for a record that was appended
  nlohmann::ordered_json New;
};

struct JournalEntry {
  uint64_t Id = 0;
  std::string Time;   // ISO 8601, local with offset
  std::string Who;    // login@host
  std::string Actor;  // the key, command or subcommand that wrote
  std::string File;   // "USERS.BBS", "WUSERS.BBS", "SYSINFO.BBS"
  uint32_t Record = 0;
  std::string User;  // the user's name (UTF-8); "" for SYSINFO.BBS
  std::vector<JournalChange> Changes;
  std::vector<uint8_t> Before;  // empty: the record was appended
  std::vector<uint8_t> After;
  bool Appended() const { return Before.empty(); }
};

// The schema of a journaled file, or an empty span for a name the journal does not know.
std::span<const FieldSpan> JournalLayout(std::string_view file);

// An entry (without id, time, who or actor) for a write of record n of file: before is empty
// for an appended record. Each field whose bytes differ is listed, in record order.
JournalEntry DescribeWrite(std::string_view file, uint32_t n, std::span<const uint8_t> before,
                           std::span<const uint8_t> after);

// One line of JSON without its end, and back. ParseEntry returns nothing (with why) for a line
// that is no whole entry or whose bytes do not fit its file.
std::string EntryLine(const JournalEntry& entry);
void AppendEntryLine(std::string& out, const JournalEntry& entry);
std::optional<JournalEntry> ParseEntry(std::string_view line, std::string& why);

// Where the journal of a BBS directory is appended.
struct ChangeJournal {
  std::string Path;      // empty: no journal is kept (--no-journal, tests of other things)
  unsigned Mode = 0644;  // the mode a new journal gets: that of USERS.BBS
  std::string Who;       // login@host
  std::function<std::string()> Now;  // the time text; the wall clock when not set
  // The journal kept open between appends and the wall clock's texts (shared by copies of
  // this struct).
  std::shared_ptr<SharedLog> Log = std::make_shared<SharedLog>();
  std::shared_ptr<IsoTimeTexts> WallTimes = std::make_shared<IsoTimeTexts>();

  bool Kept() const { return !Path.empty(); }
  // Gives entry the next id and the time and who, and appends it in one write under the
  // journal's lock. Returns 0 or the errno that stopped it.
  int Append(JournalEntry& entry) const;
  // Whether entries can be appended now: 0 or the errno that says why not.
  int Check() const;
};

// The journal of systemDir (absolute, ends in '/'), who being this program's user and host;
// the mode is taken from usersPath.
ChangeJournal JournalFor(const std::string& systemDir, const std::string& usersPath);

struct JournalContents {
  std::vector<JournalEntry> Entries;  // in file order (oldest first)
  size_t BadLines = 0;                // lines that are no whole entry (skipped)
  int Error = 0;                      // errno of a journal that exists but cannot be read
};
JournalContents ReadJournal(const std::string& path);

// "Read-only file system (/bbs/VUVIVUDA.JNL)": the errno text and the journal's path.
std::string JournalFailureText(int err, const std::string& path);

}  // namespace vuvi
