// CPU used by a key wait left idle for 10 seconds: the terminal console runs on a
// pseudo-terminal and waits the way the key wait of the program does (present, poll for a
// key, wait until the next minute). The target is well under 10 ms of CPU.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "pseudo_terminal.h"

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

}  // namespace
