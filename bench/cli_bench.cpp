// The command line's subcommands over a full user file: 65,535 users, as many with extra records
// as the 16-bit link can reach, last-read records and name index entries: list, check and export
// --format json, an import dry run of that unchanged export (target: within twice the export's
// time, under 100 MB peak), against `grep -c` over the same USERS.BBS in the same run (a process
// start and one pass over the file).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "cli/cli_app.h"
#include "data/extra_user_record.h"
#include "data/name_index.h"
#include "data/user_record.h"

namespace vuvi {
namespace {

constexpr int kUsers = 65535;

// Accepts and drops everything written to it, so the benchmarks measure the work, not a terminal.
class DiscardBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

template <typename Record>
void Append(std::ofstream& out, const Record& record) {
  out.write(reinterpret_cast<const char*>(record.Bytes.data()), Record::kSize);
}

// A consistent BBS directory, removed at the end.
class FullBbs {
 public:
  FullBbs() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vuvi-cli-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern + "/";
    std::ofstream users(dir_ + "USERS.BBS", std::ios::binary);
    std::ofstream extras(dir_ + "WUSERS.BBS", std::ios::binary);
    std::ofstream index(dir_ + "NAMEIDX.BBS", std::ios::binary);
    for (int i = 0; i < kUsers; ++i) {
      UserRecord user;
      user.SetName("Caller Number " + std::to_string(i));
      user.SetCity(i % 3 == 0 ? "Springfield" : "Shelbyville");
      user.SetLastDate("03-15-92");
      user.SetLastTime("21:30");
      user.SetSecurity(static_cast<uint16_t>(10 + i % 90));
      // ExtraIndex is 16-bit signed: the first 32,768 users have extra records, the rest none.
      const bool withExtra = i <= 0x7FFF;
      user.SetExtraIndex(withExtra ? static_cast<int16_t>(i) : int16_t{-1});
      ExtraUserRecord extra;
      extra.SetName(user.NameView());
      extra.SetUserIndex(static_cast<int16_t>(i));
      extra.SetAlias("Handle " + std::to_string(i));
      extra.SetBirthDate("05-17-60");
      extra.SetColors({11, 14, 10, 13, 3, 14, 14, 10, 9, 3});
      Append(users, user);
      if (withExtra) Append(extras, extra);
      Append(index, MakeNameIndexEntry(user, extra));
    }
    std::ofstream lastRead(dir_ + "LASTREAD.BBS", std::ios::binary);
    const std::string empty(LastReadRecord::kSize * static_cast<size_t>(kUsers), '\0');
    lastRead.write(empty.data(), static_cast<std::streamsize>(empty.size()));
  }
  ~FullBbs() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

const FullBbs& Bbs() {
  static const FullBbs bbs;
  return bbs;
}

// The process's peak resident memory so far, in MiB.
double PeakMemoryMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void RunSubcommand(benchmark::State& state, const std::vector<std::string>& args) {
  DiscardBuffer discard;
  std::ostream out(&discard), err(&discard);
  cli::CliContext context{Bbs().Dir(), Bbs().Dir(), out, err, std::nullopt, 2000};
  for (auto _ : state) {
    // The files are consistent: every subcommand, check included, ends with 0.
    if (cli::RunCli(args, context) != 0) {
      state.SkipWithError("the subcommand did not end with exit code 0");
      break;
    }
  }
  state.counters["users"] = kUsers;
  state.counters["peak_MiB"] = PeakMemoryMiB();
}

void BM_ListAllUsers(benchmark::State& state) {
  RunSubcommand(state, {"list", "--all"});
}
BENCHMARK(BM_ListAllUsers)->Unit(benchmark::kMillisecond);

void BM_CheckAllUsers(benchmark::State& state) {
  RunSubcommand(state, {"check"});
}
BENCHMARK(BM_CheckAllUsers)->Unit(benchmark::kMillisecond);

void BM_ExportJson(benchmark::State& state) {
  RunSubcommand(state, {"export", "--format", "json"});
}
BENCHMARK(BM_ExportJson)->Unit(benchmark::kMillisecond);

// The export above written to a file once, then imported back without --apply: every entry is
// read and checked and nothing changes. Run it apart (--benchmark_filter=Import) for a peak
// memory of its own.
void BM_ImportDryRunOfExport(benchmark::State& state) {
  const std::string path = Bbs().Dir() + "export.json";
  {
    std::ofstream file(path, std::ios::binary);
    cli::CliContext context{Bbs().Dir(), Bbs().Dir(), file, file, std::nullopt, 2000};
    if (cli::RunCli({"export", "--format", "json"}, context) != 0) {
      state.SkipWithError("the export did not end with exit code 0");
      return;
    }
  }
  RunSubcommand(state, {"import", path});
}
BENCHMARK(BM_ImportDryRunOfExport)->Unit(benchmark::kMillisecond);

// The yardstick: grep counting a city in the same USERS.BBS.
void BM_GrepCountSameFile(benchmark::State& state) {
  const std::string command = "grep -c Springfield '" + Bbs().Dir() + "USERS.BBS' >/dev/null";
  for (auto _ : state) {
    const int status = std::system(command.c_str());
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_GrepCountSameFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvi
