// The save of edit mode on a full user file: read the record as stored, merge it field by field
// with the sysop's buffer, write it whole under the record's range lock — against a plain
// whole-record write of the same bytes, in the same run.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "data/change_journal.h"
#include "data/user_record.h"
#include "editor/session.h"
#include "platform/clock.h"
#include "platform/scripted_console.h"

namespace vuvi {
namespace {

constexpr int kUsers = 65535;

// USERS.BBS with kUsers users in a directory removed at the end.
class UsersFile {
 public:
  UsersFile() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vuvi-save-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern + "/";
    std::ofstream users(dir_ + "USERS.BBS", std::ios::binary);
    for (int i = 0; i < kUsers; ++i) {
      UserRecord user;
      user.SetName("Caller Number " + std::to_string(i));
      user.SetCity("Springfield");
      user.SetCalls(static_cast<uint16_t>(i));
      user.SetExtraIndex(-1);
      users.write(reinterpret_cast<const char*>(user.Bytes.data()), UserRecord::kSize);
    }
    std::ofstream extras(dir_ + "WUSERS.BBS", std::ios::binary);
  }
  ~UsersFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Path() const { return dir_ + "USERS.BBS"; }
  std::string ExtrasPath() const { return dir_ + "WUSERS.BBS"; }

 private:
  std::string dir_;
};

const UsersFile& Files() {
  static const UsersFile files;
  return files;
}

// A session on the file with user n loaded and its city changed by the sysop.
struct Editing {
  explicit Editing(uint16_t n) {
    if (!session.store.UsersFile.Open(Files().Path(), UserRecord::kSize) ||
        !session.store.ExtraFile.Open(Files().ExtrasPath(), ExtraUserRecord::kSize))
      throw std::runtime_error("cannot open the user files");
    session.browse.CurrentRecord = n;
    if (!session.store.Load(n).Ok()) throw std::runtime_error("cannot load the user");
    session.store.User.SetCity("Oulu");
  }
  ScriptedConsole console;
  FixedClock clock{DateTime{1992, 2, 3, 9, 5, 0, 0}};
  Session session{console, clock};
};

void BM_MergedSave(benchmark::State& state) {
  Editing editing(kUsers / 2);
  Session& session = editing.session;
  bool toggle = false;
  for (auto _ : state) {
    session.store.User.SetCity((toggle = !toggle) ? "Oulu" : "Turku");
    benchmark::DoNotOptimize(WriteCurrentUser(session));
  }
}
BENCHMARK(BM_MergedSave);

void BM_PlainWrite(benchmark::State& state) {
  Editing editing(kUsers / 2);
  Session& session = editing.session;
  bool toggle = false;
  for (auto _ : state) {
    session.store.User.SetCity((toggle = !toggle) ? "Oulu" : "Turku");
    session.store.UsersFile.Write(session.browse.CurrentRecord, session.store.User.Bytes);
  }
}
BENCHMARK(BM_PlainWrite);

// The same save with and without the change journal: the entry (fields decoded, both records
// as hex) appended under the journal's lock. Goal: within 1.5x of the save without it. A fixed
// number of saves keeps the journal file small.
void SaveWithJournal(benchmark::State& state, bool journal) {
  Editing editing(kUsers / 2);
  Session& session = editing.session;
  const std::string dir = std::filesystem::path(Files().Path()).parent_path().string() + "/";
  if (journal) session.store.Journal = JournalFor(dir, Files().Path());
  bool toggle = false;
  for (auto _ : state) {
    session.store.User.SetCity((toggle = !toggle) ? "Oulu" : "Turku");
    benchmark::DoNotOptimize(WriteCurrentUser(session));
  }
  std::error_code ignored;
  std::filesystem::remove(dir + kJournalName, ignored);
}

void BM_SaveWithoutJournal(benchmark::State& state) {
  SaveWithJournal(state, false);
}
BENCHMARK(BM_SaveWithoutJournal)->Iterations(20000);

void BM_SaveWithJournal(benchmark::State& state) {
  SaveWithJournal(state, true);
}
BENCHMARK(BM_SaveWithJournal)->Iterations(20000);

}  // namespace
}  // namespace vuvi
