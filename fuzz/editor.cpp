// The whole editor headless: a random BBS directory and a random key script on the scripted
// console. The run ends (it finishes, or the script runs out: the steps are bounded by the
// script) without a crash or a run-time error, and leaves no stray file behind. Scripts hold
// mouse clicks and wheel notches too.
//
// What the files may hold afterwards depends on whether the script could have asked for a
// write, which the input chooses:
//  - "no-save" scripts hold no key that can answer a question with Yes (Enter, Y, y) and none
//    of the commands that write without a question (Alt-S, Alt-D, Shift-F2, Shift-F3, and the
//    record commands F6 to F9 and Shift-F10). Then no file may change except by the link
//    repair that every load does on its own: a USERS.BBS record may differ only in its
//    ExtraIndex, a WUSERS.BBS record only in its UserIndex and in colours that were all unset
//    and became the defaults; every other file keeps every byte, and a missing user file may
//    only have been created empty.
//  - free scripts may save anything; files still never shrink (but SYSINFO.BBS, written anew
//    as its one record), record files grow only by whole records, the name lists only by
//    appending, and the files the editor only reads keep every byte.

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "app/startup.h"
#include "data/extra_user_record.h"
#include "data/system_files.h"
#include "data/user_record.h"
#include "editor/session.h"
#include "fuzz_support.h"
#include "platform/clock.h"
#include "platform/key_codes.h"
#include "platform/scripted_console.h"

namespace vuvi::fuzz {
namespace {

// The keys a script is made of: one input byte each; bytes past the table are typed as they are.
constexpr std::array<uint16_t, 58> kKeys = {key::F1,
                                            key::F2,
                                            key::F3,
                                            key::F4,
                                            key::F5,
                                            key::F6,
                                            key::F7,
                                            key::F8,
                                            key::F9,
                                            key::F10,
                                            key::ShiftF1,
                                            key::ShiftF2,
                                            key::ShiftF3,
                                            key::ShiftF4,
                                            key::ShiftF5,
                                            key::ShiftF10,
                                            key::Home,
                                            key::End,
                                            key::Up,
                                            key::Down,
                                            key::Left,
                                            key::Right,
                                            key::PgUp,
                                            key::PgDn,
                                            key::Ins,
                                            key::Del,
                                            key::CtrlLeft,
                                            key::CtrlRight,
                                            key::CtrlHome,
                                            key::CtrlEnd,
                                            key::CtrlPgUp,
                                            key::CtrlPgDn,
                                            key::AltS,
                                            key::AltD,
                                            key::AltX,
                                            key::AltA,
                                            key::AltF,
                                            key::AltB,
                                            key::Enter,
                                            key::Esc,
                                            key::Tab,
                                            key::ShiftTab,
                                            key::Backspace,
                                            key::CtrlY,
                                            key::CtrlT,
                                            'Y',
                                            'N',
                                            'y',
                                            'n',
                                            '0',
                                            '1',
                                            '2',
                                            '5',
                                            '9',
                                            ' ',
                                            '+',
                                            '-',
                                            'a'};

// Script bytes that stand for a mouse click and a wheel notch; the two bytes after either name
// the cell.
constexpr uint8_t kClickByte = 0x7F;
constexpr uint8_t kWheelByte = 0xFF;

// Keys that can confirm a question or write without one.
bool MayWrite(uint16_t code) {
  switch (code) {
    case key::Enter:
    case 'Y':
    case 'y':
    case key::AltS:
    case key::AltD:
    case key::ShiftF2:
    case key::ShiftF3:
    case key::F6:
    case key::F7:
    case key::F8:
    case key::F9:
    case key::ShiftF10:
      return true;
    default:
      return false;
  }
}

const char* const kUserFiles[] = {"USERS.BBS", "WUSERS.BBS", "LASTREAD.BBS"};
const char* const kReadOnlyFiles[] = {"CONFIG.BBS", "WCONFIG.BBS", "MSGINFO.BBS", "NEWUSER.ASW"};
const char* const kListFiles[] = {"TRASHCAN.CTL", "VIP.CTL"};

struct Directory {
  std::set<std::string> Names;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Files;
  const std::vector<uint8_t>& Bytes(const std::string& name) const {
    static const std::vector<uint8_t> none;
    for (const auto& [fileName, bytes] : Files) {
      if (fileName == name) return bytes;
    }
    return none;
  }
};

Directory Snapshot(const test::TempDir& dir) {
  Directory snapshot;
  snapshot.Names = dir.Names();
  for (const std::string& name : snapshot.Names) snapshot.Files.push_back({name, dir.Read(name)});
  return snapshot;
}

// Each record of after equals the one of before, or differs from it only where allowed says.
template <typename Record, typename Allowed>
void CheckRepairsOnly(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                      Allowed allowed) {
  FUZZ_CHECK(after.size() == before.size());
  for (size_t start = 0; start + Record::kSize <= before.size(); start += Record::kSize) {
    Record old, now;
    std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(start), Record::kSize,
                old.Bytes.begin());
    std::copy_n(after.begin() + static_cast<std::ptrdiff_t>(start), Record::kSize,
                now.Bytes.begin());
    if (old.Bytes != now.Bytes) FUZZ_CHECK(allowed(old, now));
  }
  const size_t tail = before.size() - before.size() % Record::kSize;
  FUZZ_CHECK(std::equal(before.begin() + static_cast<std::ptrdiff_t>(tail), before.end(),
                        after.begin() + static_cast<std::ptrdiff_t>(tail)));
}

void CheckNoSaveRun(const Directory& before, const Directory& after,
                    const std::array<uint8_t, 10>& defaultColors) {
  for (const std::string& name : after.Names) {
    const bool userFile =
        std::find(std::begin(kUserFiles), std::end(kUserFiles), name) != std::end(kUserFiles);
    if (!before.Names.count(name)) {
      // The change journal is made by the first write the load's repair makes.
      if (name == "VUVIVUDA.JNL") continue;
      FUZZ_CHECK(userFile && after.Bytes(name).empty());
      continue;
    }
    const std::vector<uint8_t>& old = before.Bytes(name);
    const std::vector<uint8_t>& now = after.Bytes(name);
    if (name == "USERS.BBS") {
      CheckRepairsOnly<UserRecord>(old, now, [](UserRecord a, const UserRecord& b) {
        a.SetExtraIndex(b.ExtraIndex());
        return a.Bytes == b.Bytes;
      });
    } else if (name == "WUSERS.BBS") {
      CheckRepairsOnly<ExtraUserRecord>(old, now, [&](ExtraUserRecord a, const ExtraUserRecord& b) {
        a.SetUserIndex(b.UserIndex());
        if (a.Colors() == std::array<uint8_t, 10>{} && b.Colors() == defaultColors) {
          a.SetColors(defaultColors);
        }
        return a.Bytes == b.Bytes;
      });
    } else {
      FUZZ_CHECK(now == old);
    }
  }
}

void CheckFreeRun(const Directory& before, const Directory& after) {
  static const std::set<std::string> kMayCreate = {"USERS.BBS",   "WUSERS.BBS",   "LASTREAD.BBS",
                                                   "SYSINFO.BBS", "TRASHCAN.CTL", "VIP.CTL",
                                                   "VUVIVUDA.JNL"};
  for (const std::string& name : after.Names) {
    if (!before.Names.count(name)) FUZZ_CHECK(kMayCreate.count(name));
    const std::vector<uint8_t>& old = before.Bytes(name);
    const std::vector<uint8_t>& now = after.Bytes(name);
    if (name == "SYSINFO.BBS") {
      // Written anew as exactly its record by the calls command.
      FUZZ_CHECK(now.size() == old.size() || now.size() == SystemInfo::kSize);
      continue;
    }
    FUZZ_CHECK(now.size() >= old.size());
    if (std::find(std::begin(kReadOnlyFiles), std::end(kReadOnlyFiles), name) !=
        std::end(kReadOnlyFiles)) {
      FUZZ_CHECK(now == old);
    }
    if (std::find(std::begin(kListFiles), std::end(kListFiles), name) != std::end(kListFiles)) {
      FUZZ_CHECK(std::equal(old.begin(), old.end(), now.begin()));
    }
    const size_t recordSize = name == "USERS.BBS"      ? UserRecord::kSize
                              : name == "WUSERS.BBS"   ? ExtraUserRecord::kSize
                              : name == "LASTREAD.BBS" ? LastReadRecord::kSize
                                                       : 0;
    if (recordSize != 0 && now.size() != old.size()) FUZZ_CHECK(now.size() % recordSize == 0);
  }
}

// A configuration record that is all zero but for the input's bytes at offset.
std::vector<uint8_t> ConfigFile(size_t size, size_t offset, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> file(size, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), size - offset), file.begin() + offset);
  return file;
}

}  // namespace
}  // namespace vuvi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvi;
  using namespace vuvi::fuzz;
  FuzzInput in(data, size);
  const uint8_t options = in.Byte();
  const uint8_t present = in.Byte();
  const uint8_t record = in.Byte();
  const bool mayWrite = (options & 1) != 0;

  const test::TempDir& dir = FreshScratchDir();
  const std::vector<uint8_t> users = in.Chunk(6 * UserRecord::kSize + 4);
  const std::vector<uint8_t> extras = in.Chunk(6 * ExtraUserRecord::kSize + 4);
  if (!(present & 1)) WriteFile(dir, "USERS.BBS", users);
  if (!(present & 2)) WriteFile(dir, "WUSERS.BBS", extras);
  if (!(present & 4)) WriteFile(dir, "LASTREAD.BBS", in.Chunk(3 * LastReadRecord::kSize));
  if (present & 8) WriteFile(dir, "NAMEIDX.BBS", in.Chunk(80));
  if (present & 16) WriteFile(dir, "SYSINFO.BBS", in.Chunk(2 * SystemInfo::kSize));
  if (present & 32) WriteFile(dir, "CONFIG.BBS", ConfigFile(MainConfig::kSize, 626, in.Chunk(8)));
  if (present & 64) {
    // The default colours, or (rarely) an access password.
    const size_t offset = (options & 2) ? ExtraConfig::kPasswordOffset : 1792;
    WriteFile(dir, "WCONFIG.BBS", ConfigFile(ExtraConfig::kSize, offset, in.Chunk(12)));
  }
  if (present & 128) {
    WriteFile(dir, "TRASHCAN.CTL", in.Chunk(120));
    WriteFile(dir, "vip.ctl", in.Chunk(120));
    WriteFile(dir, "NEWUSER.ASW", in.Chunk(400));
  }

  ScriptedConsole console;
  console.SetMonochrome((options & 4) != 0);
  std::vector<uint8_t> script = in.Rest();
  for (size_t i = 0; i < script.size(); ++i) {
    const uint8_t byte = script[i];
    if (byte == kClickByte || byte == kWheelByte) {
      // A click on (or a wheel notch over) the cell the next two bytes name. A click can
      // answer a question or stand for a key of the bar, so only runs that may write click;
      // the wheel is Up or Down, which never write.
      const int column = i + 1 < script.size() ? 1 + script[i + 1] % 80 : 1;
      const int row = i + 2 < script.size() ? 1 + script[i + 2] % 25 : 1;
      i += 2;
      if (byte == kWheelByte) {
        console.Wheel((column & 1) != 0, column, row);
      } else if (mayWrite) {
        console.Click(column, row);
      }
      continue;
    }
    const uint16_t code = byte < kKeys.size() ? kKeys[byte] : byte;
    if (!mayWrite && MayWrite(code)) continue;
    console.Key(code);
  }

  const Directory before = Snapshot(dir);
  FixedClock clock{DateTime{1992, 2, 3, 9, 5, 0, 0}};
  Session session(console, clock);
  session.bbs.WorkDir = dir.Path();
  session.store.LockWaitMs = 0;
  std::optional<RunOutcome> outcome;
  try {
    outcome = RunEditor(session, dir.Path(), {std::to_string(record % 8)});
  } catch (const ScriptExhausted&) {
  }
  if (outcome) FUZZ_CHECK(outcome->ExitCode == 0 || outcome->ExitCode == 1);
  const Directory after = Snapshot(dir);
  for (const std::string& name : before.Names) FUZZ_CHECK(after.Names.count(name));
  if (mayWrite) {
    CheckFreeRun(before, after);
  } else {
    CheckNoSaveRun(before, after, session.store.DefaultColors);
  }
  return 0;
}
