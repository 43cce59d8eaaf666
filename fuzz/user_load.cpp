// A user's load with link repair and its display on both pages, from USERS.BBS, WUSERS.BBS,
// LASTREAD.BBS and NAMEIDX.BBS contents cut from one input, into the virtual screen; then the
// name index entry of that user. After a load that did not end the program, the user and its
// extra record are linked both ways (or the user has none) and are what the files hold.

#include <algorithm>

#include "data/name_index.h"
#include "editor/record_display.h"
#include "editor/record_loading.h"
#include "editor/session.h"
#include "fuzz_support.h"
#include "input/field_input.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/scripted_console.h"
#include "screen/output.h"

namespace vuvi::fuzz {
namespace {

constexpr size_t kMaxRecords = 12;

template <typename Record>
Record RecordOf(const std::vector<uint8_t>& file, size_t n) {
  Record record;
  FUZZ_CHECK((n + 1) * Record::kSize <= file.size());
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(n * Record::kSize), Record::kSize,
              record.Bytes.begin());
  return record;
}

bool AllZero(const ExtraUserRecord& extra) {
  return std::all_of(extra.Bytes.begin(), extra.Bytes.end(), [](uint8_t b) { return b == 0; });
}

void CheckNameIndex(const test::TempDir& dir, const std::vector<uint8_t>& before, bool existed,
                    const Session& session) {
  const std::vector<uint8_t> after = ReadFile(dir, "NAMEIDX.BBS");
  if (!existed) {
    FUZZ_CHECK(!dir.Exists("NAMEIDX.BBS"));
    return;
  }
  const size_t start = size_t{session.browse.CurrentRecord} * NameIndexEntry::kSize;
  FUZZ_CHECK(after.size() == std::max(before.size(), start + NameIndexEntry::kSize));
  const NameIndexEntry entry = MakeNameIndexEntry(session.store.User, session.store.Extra);
  FUZZ_CHECK(std::equal(entry.Bytes.begin(), entry.Bytes.end(), after.begin() + start));
  FUZZ_CHECK(
      std::equal(before.begin(), before.begin() + std::min(start, before.size()), after.begin()));
  if (before.size() > start + NameIndexEntry::kSize) {
    FUZZ_CHECK(std::equal(before.begin() + start + NameIndexEntry::kSize, before.end(),
                          after.begin() + start + NameIndexEntry::kSize));
  }
}

}  // namespace
}  // namespace vuvi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvi;
  using namespace vuvi::fuzz;
  FuzzInput in(data, size);
  const uint8_t record = in.Byte();
  const uint8_t options = in.Byte();
  const auto users = in.Chunk(kMaxRecords * UserRecord::kSize + 10);
  const auto extras = in.Chunk(kMaxRecords * ExtraUserRecord::kSize + 10);
  const auto lastRead = in.Chunk(2 * LastReadRecord::kSize);
  const auto nameIndex = in.Rest();

  const test::TempDir& dir = FreshScratchDir();
  WriteFile(dir, "USERS.BBS", users);
  WriteFile(dir, "WUSERS.BBS", extras);
  WriteFile(dir, "LASTREAD.BBS", lastRead);
  const bool indexExists = (options & 1) != 0;
  if (indexExists) WriteFile(dir, "NAMEIDX.BBS", nameIndex);

  ScriptedConsole console;
  console.SetMonochrome((options & 2) != 0);
  FixedClock clock{DateTime{1992, 2, 3, 9, 5, 0, 0}};
  Session session(console, clock);
  InitScreen(session.screen);
  InitFieldInput(session.screen);
  session.store.SystemDir = dir.Path();
  session.bbs.WorkDir = dir.Path();
  session.store.LockWaitMs = 0;
  FUZZ_CHECK(session.store.UsersFile.Open(dir.File("USERS.BBS"), UserRecord::kSize));
  FUZZ_CHECK(session.store.ExtraFile.Open(dir.File("WUSERS.BBS"), ExtraUserRecord::kSize));
  FUZZ_CHECK(session.store.LastReadFile.Open(dir.File("LASTREAD.BBS"), LastReadRecord::kSize));
  const uint32_t count = session.store.UsersFile.Count();
  session.browse.RecordCount = static_cast<uint16_t>(count);
  // One past the last record too: the load must end with its message, not read garbage.
  session.browse.CurrentRecord = static_cast<uint16_t>(record % (count + 1));

  try {
    LoadCurrentRecord(session);
  } catch (const ProgramExit& exit) {
    FUZZ_CHECK(exit.Code == 0);
    FUZZ_CHECK(session.browse.CurrentRecord >= count);
    return 0;
  } catch (const ScriptExhausted&) {
    // A note waited for a key; nothing is left to check of this run.
    return 0;
  }
  FUZZ_CHECK(session.browse.CurrentRecord < count);
  FUZZ_CHECK(session.screen.Popups.empty());

  const std::vector<uint8_t> usersNow = dir.Read("USERS.BBS");
  const std::vector<uint8_t> extrasNow = dir.Read("WUSERS.BBS");
  FUZZ_CHECK(usersNow.size() == users.size());
  FUZZ_CHECK(extrasNow.size() == extras.size());
  FUZZ_CHECK(RecordOf<UserRecord>(usersNow, session.browse.CurrentRecord).Bytes ==
             session.store.User.Bytes);
  const int16_t link = session.store.User.ExtraIndex();
  if (link == -1) {
    FUZZ_CHECK(AllZero(session.store.Extra));
  } else {
    FUZZ_CHECK(link >= 0 && static_cast<size_t>(link) < extrasNow.size() / ExtraUserRecord::kSize);
    FUZZ_CHECK(session.store.Extra.UserIndex() ==
               static_cast<int16_t>(session.browse.CurrentRecord));
    FUZZ_CHECK(session.store.Extra.Name() == session.store.User.Name());
    FUZZ_CHECK(RecordOf<ExtraUserRecord>(extrasNow, static_cast<size_t>(link)).Bytes ==
               session.store.Extra.Bytes);
  }
  FUZZ_CHECK(dir.Read("LASTREAD.BBS") == lastRead);

  try {
    ShowScreenPage(session, 1);
    ShowScreenPage(session, 2);
  } catch (const ScriptExhausted&) {
    FUZZ_CHECK(false);  // showing a record never waits for a key
  }
  FUZZ_CHECK(session.screen.Popups.empty());

  UpdateNameIndex(session.store.SystemDir, session.browse.CurrentRecord, session.store.User,
                  session.store.Extra);
  CheckNameIndex(dir, nameIndex, indexExists, session);
  return 0;
}
