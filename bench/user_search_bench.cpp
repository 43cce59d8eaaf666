// F4 over a full user file: the time from the Enter that starts the search to the hit list
// waiting on screen, with 65,535 users that all hold the searched text.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/extra_user_record.h"
#include "data/user_record.h"
#include "editor/session.h"
#include "platform/clock.h"
#include "platform/scripted_console.h"
#include "screen/keys.h"
#include "screen/output.h"
#include "search/user_search.h"

namespace vuvi {
namespace {

constexpr int kUsers = 65535;

// A directory with USERS.BBS and WUSERS.BBS of kUsers linked users, removed at the end.
class UserFiles {
 public:
  UserFiles() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vuvi-search-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern + "/";
    std::ofstream users(dir_ + "USERS.BBS", std::ios::binary);
    std::ofstream extras(dir_ + "WUSERS.BBS", std::ios::binary);
    for (int i = 0; i < kUsers; ++i) {
      // Numbers counted down so that file order and name order differ.
      const std::string number = std::to_string(kUsers - i);
      const std::string name = "Caller Number " + number;
      UserRecord user;
      user.SetName(name);
      user.SetCity("City " + number);
      user.SetSecurity(static_cast<uint16_t>(i % 100));
      user.SetExtraIndex(static_cast<int16_t>(i % 32768));
      ExtraUserRecord extra;
      extra.SetName(name);
      extra.SetUserIndex(static_cast<int16_t>(i % 32768));
      extra.SetAlias("Handle " + number);
      users.write(reinterpret_cast<const char*>(user.Bytes.data()), UserRecord::kSize);
      extras.write(reinterpret_cast<const char*>(extra.Bytes.data()), ExtraUserRecord::kSize);
    }
  }
  ~UserFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  UserFiles(const UserFiles&) = delete;
  UserFiles& operator=(const UserFiles&) = delete;

  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

// One search: menu item field (1 name, 2 city, 3 alias), the text, then the list waits.
void SearchToList(benchmark::State& state, int field, const std::string& text) {
  static const UserFiles files;
  for (auto _ : state) {
    ScriptedConsole console;
    FixedClock clock{DateTime{1992, 2, 3, 9, 5, 0, 0}};
    Session session{console, clock};
    InitScreen(session.screen);
    session.bbs.WorkDir = files.Dir();
    if (!session.store.UsersFile.Open(files.Dir() + "USERS.BBS", UserRecord::kSize) ||
        !session.store.ExtraFile.Open(files.Dir() + "WUSERS.BBS", ExtraUserRecord::kSize)) {
      state.SkipWithError("cannot open the user files");
      return;
    }
    session.browse.RecordCount = kUsers;

    std::optional<std::chrono::steady_clock::time_point> enter;
    for (int i = 1; i < field; ++i) console.Key(key::Down);
    console.Key(key::Enter).Type(text);
    console.Then([&] { enter = std::chrono::steady_clock::now(); });
    console.Key(key::Enter);
    try {
      SearchUsers(session);
      state.SkipWithError("the search ended without showing the list");
      return;
    } catch (const ScriptExhausted&) {
      // The hit list is on screen and waits for a key.
    }
    const auto listShown = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(listShown - *enter).count());
  }
  state.SetItemsProcessed(state.iterations() * kUsers);
}

void BM_NameSearchToList(benchmark::State& state) {
  SearchToList(state, 1, "number");
}
void BM_AliasSearchToList(benchmark::State& state) {
  SearchToList(state, 3, "handle");
}

BENCHMARK(BM_NameSearchToList)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AliasSearchToList)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvi
