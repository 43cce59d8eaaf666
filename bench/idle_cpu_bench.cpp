// CPU used by a key wait left idle for 10 seconds: the terminal console runs on a
// pseudo-terminal and waits the way the key wait of the program does (present, poll for a
// key, wait until the next minute). The target is well under 10 ms of CPU.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "pseudo_terminal.h"
#include "screen/keys.h"
#include "screen/screen.h"

namespace {

double ThreadCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_IdleKeyWait(benchmark::State& state) {
  PseudoTerminal terminal;
  if (!terminal.Ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  double cpu_ms = 0;
  {
    auto console = terminal.StartConsole();
    vuvi::VideoMemory video;
    for (auto _ : state) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      const double before = ThreadCpuMs();
      int passes = 0;
      for (auto now = std::chrono::steady_clock::now(); now < end;
           now = std::chrono::steady_clock::now()) {
        console->Present(video, vuvi::CursorState{1, 1, vuvi::kHiddenCursor});
        if (console->PollKey()) continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
        console->WaitForEvent(int(std::min<long long>(left, 60000)));
        ++passes;
      }
      cpu_ms = ThreadCpuMs() - before;
      state.counters["wait_passes"] = passes;
    }
    console->Finish();
  }
  state.counters["cpu_ms"] = cpu_ms;
}
BENCHMARK(BM_IdleKeyWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The browse screen's idle wait after a save: it wakes for the two read-backs of the save (1 s
// and 5 s after it) and then sleeps with no deadline for the rest of the 10 seconds. The
// target is the same as without a save, and wake_passes stays at a handful.
void BM_IdleWaitWithSaveChecks(benchmark::State& state) {
  PseudoTerminal terminal;
  if (!terminal.Ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  double cpu_ms = 0;
  {
    auto console = terminal.StartConsole();
    vuvi::SystemClock clock;
    vuvi::Screen screen(*console, clock);
    for (auto _ : state) {
      const int64_t start = clock.SteadyMs();
      std::vector<int64_t> checksDue = {start + 1000, start + 5000};
      const int64_t end = start + 10000;
      const double before = ThreadCpuMs();
      int passes = 0;
      while (clock.SteadyMs() < end) {
        if (console->PollKey()) continue;
        std::erase_if(checksDue, [&](int64_t due) { return due <= clock.SteadyMs(); });
        // The last stretch ends the measurement; checksDue empty = no deadline of its own.
        std::optional<int64_t> wakeAt = end;
        if (!checksDue.empty()) wakeAt = std::min(end, checksDue.front());
        vuvi::SleepUntilEvent(screen, wakeAt);
        ++passes;
      }
      cpu_ms = ThreadCpuMs() - before;
      state.counters["wake_passes"] = passes;
    }
    console->Finish();
  }
  state.counters["cpu_ms"] = cpu_ms;
}
BENCHMARK(BM_IdleWaitWithSaveChecks)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
