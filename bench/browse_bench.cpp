// The browse screen over a full user file (65,535 users, each with an extra record):
//  - start-up until the first complete frame is on screen;
//  - bytes a terminal receives for one step to the next user;
//  - CPU used by the browse loop left idle for 10 s on a real (pseudo-)terminal, target < 10 ms.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/startup.h"
#include "data/extra_user_record.h"
#include "data/user_record.h"
#include "editor/session.h"
#include "platform/renderer.h"
#include "platform/scripted_console.h"
#include "pseudo_terminal.h"
#include "screen/keys.h"

namespace {

constexpr int kUsers = 65535;

// A system directory with kUsers users, made once per run and removed at exit.
struct BenchDirectory {
  std::string path;
  ~BenchDirectory() { std::filesystem::remove_all(path); }
};

const std::string& FullBbs() {
  static const BenchDirectory dir{[] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vuvi-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::string path = pattern + "/";
    std::ofstream users(path + "USERS.BBS", std::ios::binary);
    std::ofstream extras(path + "WUSERS.BBS", std::ios::binary);
    for (int i = 0; i < kUsers; ++i) {
      vuvi::UserRecord u;
      vuvi::ExtraUserRecord e;
      const std::string name = "Bench User " + std::to_string(i);
      u.SetName(name);
      u.SetCity(i % 2 ? "Springfield" : "Shelbyville");
      u.SetPassword("Secret");
      u.SetLastDate("01-15-92");
      u.SetLastTime("18:30");
      u.SetSecurity(static_cast<uint16_t>(i % 100));
      u.SetCalls(static_cast<uint16_t>(i));
      u.SetExtraIndex(static_cast<int16_t>(i));
      e.SetName(name);
      e.SetUserIndex(static_cast<int16_t>(i));
      e.SetAlias("Alias " + std::to_string(i));
      e.SetBirthDate("05-17-60");
      e.SetComment("Benchmark user");
      e.SetColors({11, 14, 10, 13, 3, 14, 14, 10, 9, 3});
      users.write(reinterpret_cast<const char*>(u.Bytes.data()), u.Bytes.size());
      extras.write(reinterpret_cast<const char*>(e.Bytes.data()), e.Bytes.size());
    }
    std::ofstream(path + "LASTREAD.BBS", std::ios::binary)
        .write(std::string(static_cast<size_t>(kUsers) * 400, '\0').data(), kUsers * 400L);
    return path;
  }()};
  return dir.path;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
  const std::string& dir = FullBbs();
  for (auto _ : state) {
    vuvi::ScriptedConsole console;
    vuvi::FixedClock clock;
    vuvi::Session session(console, clock);
    session.bbs.WorkDir = dir;
    try {
      // With no keys scripted the run stops at its first wait, right after the first frame.
      vuvi::RunEditor(session, dir, {"40000"});
    } catch (const vuvi::ScriptExhausted&) {
    }
    benchmark::DoNotOptimize(console.LastFrame());
  }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond);

// Bytes for one step in 16 colours (bytes_per_step, at most 0.7 of ncurses' 308 for the same
// two frames) and in 256 colours (bytes_per_step_256, within 1.2 times the 16-colour step);
// truecolour for comparison.
void BM_StepToNextUserBytes(benchmark::State& state) {
  const std::string& dir = FullBbs();
  size_t bytes = 0, bytes_256 = 0, bytes_truecolour = 0;
  for (auto _ : state) {
    vuvi::ScriptedConsole console;
    vuvi::FixedClock clock;
    vuvi::Session session(console, clock);
    session.bbs.WorkDir = dir;
    vuvi::Renderer renderer(vuvi::ColourMode::Ansi16), renderer_256(vuvi::ColourMode::Ansi256),
        renderer_truecolour(vuvi::ColourMode::TrueColour);
    console
        .Then([&] {
          renderer.Render(console.LastFrame(), console.LastCursor());
          renderer_256.Render(console.LastFrame(), console.LastCursor());
          renderer_truecolour.Render(console.LastFrame(), console.LastCursor());
        })
        .Key(vuvi::key::Down)
        .Then([&] {
          bytes = renderer.Render(console.LastFrame(), console.LastCursor()).size();
          bytes_256 = renderer_256.Render(console.LastFrame(), console.LastCursor()).size();
          bytes_truecolour =
              renderer_truecolour.Render(console.LastFrame(), console.LastCursor()).size();
        });
    try {
      vuvi::RunEditor(session, dir, {"100"});
    } catch (const vuvi::ScriptExhausted&) {
    }
  }
  state.counters["bytes_per_step"] = static_cast<double>(bytes);
  state.counters["bytes_per_step_256"] = static_cast<double>(bytes_256);
  state.counters["bytes_per_step_truecolour"] = static_cast<double>(bytes_truecolour);
}
BENCHMARK(BM_StepToNextUserBytes)->Unit(benchmark::kMillisecond);

double ThreadCpuMs(pthread_t thread) {
  clockid_t id;
  timespec t{};
  if (pthread_getcpuclockid(thread, &id) != 0 || clock_gettime(id, &t) != 0) return -1;
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void BM_BrowseLoopIdleCpu(benchmark::State& state) {
  const std::string& dir = FullBbs();
  for (auto _ : state) {
    PseudoTerminal terminal;
    if (!terminal.Ok()) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    vuvi::SystemClock clock;
    std::thread editor([&] {
      auto console = terminal.StartConsole();
      vuvi::Session session(*console, clock);
      session.bbs.WorkDir = dir;
      vuvi::RunEditor(session, dir, {});
      console->Finish();
    });
    // Let start-up finish, then measure ten idle seconds.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double before = ThreadCpuMs(editor.native_handle());
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double cpu = ThreadCpuMs(editor.native_handle()) - before;
    terminal.Type("\x1b[21~");  // F10 ends the run
    editor.join();
    state.counters["idle_cpu_ms_per_10s"] = cpu;
  }
}
BENCHMARK(BM_BrowseLoopIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
