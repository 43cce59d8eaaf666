// CPU used by a key wait left idle for 10 seconds: the terminal console runs on a
// pseudo-terminal and waits the way the key wait of the program does (present, poll for a
// key, wait until the next minute). The target is well under 10 ms of CPU.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/terminal_console.h"

namespace {

double ThreadCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_IdleKeyWait(benchmark::State& state) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  ioctl(master, TIOCSWINSZ, &size);
  // The terminal's side: takes whatever is drawn, like a terminal would.
  std::thread drain([master] {
    char buffer[4096];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
  });

  vuvi::TerminalEnvironment env;
  env.Term = "xterm-256color";
  vuvi::TerminalOptions options;
  options.QueryTimeoutMs = 0;
  double cpu_ms = 0;
  {
    auto console = vuvi::TerminalConsole::Start(options, slave, slave, env);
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
  close(slave);
  drain.join();
  close(master);
  state.counters["cpu_ms"] = cpu_ms;
}
BENCHMARK(BM_IdleKeyWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
