// Scanning a full USERS.BBS (65,535 users) for a part of a name, upper-cased the way the user
// search compares names, against grep -c -i over the same file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/user_record.h"
#include "input/value_format.h"
#include "platform/record_file.h"

namespace {

// The 65,535 users fill 63 full blocks of kBlockRecords and a last block of 1,023 records (65,535
// − 64,512), so the scan loop has to cope with a short final block.
constexpr uint32_t kUsers = 65535;
constexpr uint32_t kBlockRecords = 1024;  // about 160 KB per read
// Upper-cased once in BM_NameScan for the scan; grep is given it unchanged with -i instead.
constexpr const char* kPattern = "virta";

// A user file in a private temporary directory, made once for all benchmarks.
class UserFileFixture {
 public:
  // Any failure to make the directory, create the file or write it aborts, because no benchmark
  // here can run without the file.
  UserFileFixture() {
    char pattern[] = "/tmp/vuvi-scan-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    dir_ = pattern;
    path_ = dir_ + "/USERS.BBS";
    // Twelve first names, indexed by i % 12.
    const char* first[] = {"Anna",
                           "Mikko",
                           "J\x94rgen",
                           "Liisa",
                           "Bob",
                           "\x8F"
                           "sa",
                           "Pekka",
                           "Maria",
                           "Hans",
                           "Kirsi",
                           "Tom",
                           "Sanna"};
    // Thirteen last names, indexed by (i / 12) % 13, so a first/last pair repeats every 156 users;
    // only users with last-name index 0 get the one last name that holds the pattern in plain
    // letters, which is 12 users in each 156.
    const char* last[] = {"Virtanen",
                          "M\x81ller",
                          "Smith",
                          "Lindstr\x94m",
                          "Korhonen",
                          "Nieminen",
                          "Brown",
                          "Sch\x84"
                          "fer",
                          "Berg",
                          "M\x84kinen",
                          "Wilson",
                          "Heikkinen",
                          "Nystr\x94m"};
    vuvi::RecordFile file;
    if (!file.Create(path_, vuvi::UserRecord::kSize)) std::abort();
    // The whole file is built in memory (65,535 × kSize bytes) and written by one TryWrite at
    // offset 0.
    std::vector<uint8_t> block;
    for (uint32_t i = 0; i < kUsers; ++i) {
      vuvi::UserRecord user;
      std::string name = std::string(first[i % std::size(first)]) + " " +
                         last[(i / std::size(first)) % std::size(last)] + " " + std::to_string(i);
      user.SetName(name);
      user.SetCity("Helsinki");
      user.SetSecurity(static_cast<uint16_t>(i % 100));
      // No extra record is linked to any user in this file.
      user.SetExtraIndex(-1);
      block.insert(block.end(), user.Bytes.begin(), user.Bytes.end());
    }
    if (!file.TryWrite(0, block)) std::abort();
  }
  ~UserFileFixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& Path() const { return path_; }
  // Worked out from kUsers rather than the file on disk, and fed to SetBytesProcessed so both
  // benchmarks report the same byte rate base.
  int64_t Bytes() const { return static_cast<int64_t>(kUsers) * vuvi::UserRecord::kSize; }

 private:
  std::string dir_;
  std::string path_;
};

// Built on first use, shared by both benchmarks and removed when the static is destroyed at exit.
const UserFileFixture& Fixture() {
  static UserFileFixture fixture;
  return fixture;
}

// Reads the file in blocks and counts the names that contain the upper-cased pattern. No
// allocation per record: each name is upper-cased into a buffer on the stack.
uint32_t CountMatchingNames(const std::string& path, std::string_view upperPattern,
                            std::vector<uint8_t>& buffer) {
  // The file is opened inside each timed call, so the open counts as part of the scan, as grep's
  // does.
  vuvi::RecordFile file;
  if (!file.Open(path, vuvi::UserRecord::kSize)) std::abort();
  const uint32_t count = file.Count();
  uint32_t matches = 0;
  for (uint32_t first = 0; first < count; first += kBlockRecords) {
    uint32_t records = std::min(kBlockRecords, count - first);
    // A view over the front of the caller's buffer, which must hold at least kBlockRecords
    // records.
    std::span<uint8_t> block(buffer.data(), records * vuvi::UserRecord::kSize);
    if (!file.Read(first, block)) std::abort();
    for (uint32_t r = 0; r < records; ++r) {
      std::span<const uint8_t> record =
          block.subspan(r * vuvi::UserRecord::kSize, vuvi::UserRecord::kSize);
      // The upper buffer below is kNameCapacity bytes, so the name taken from the record must not
      // be longer than that.
      std::string_view name =
          vuvi::CountedView(record, vuvi::UserRecord::kNameOffset, vuvi::UserRecord::kNameCapacity);
      char upper[vuvi::UserRecord::kNameCapacity];
      for (size_t k = 0; k < name.size(); ++k) upper[k] = vuvi::UpperCaseChar(name[k]);
      // A match anywhere in the name counts, and each record counts at most once.
      if (std::string_view(upper, name.size()).find(upperPattern) != std::string_view::npos)
        ++matches;
    }
  }
  return matches;
}

void BM_NameScan(benchmark::State& state) {
  const UserFileFixture& fixture = Fixture();
  const std::string upperPattern = vuvi::UpperCase(kPattern);
  // Allocated once outside the timed loop and reused by every scan.
  std::vector<uint8_t> buffer(kBlockRecords * vuvi::UserRecord::kSize);
  uint32_t matches = 0;
  for (auto _ : state) {
    matches = CountMatchingNames(fixture.Path(), upperPattern, buffer);
    benchmark::DoNotOptimize(matches);
  }
  // Zero matches means the file or the pattern is not what the benchmark expects, so the timing is
  // flagged rather than reported.
  if (matches == 0) state.SkipWithError("the pattern was not found");
  state.counters["matches"] = matches;
  state.SetBytesProcessed(state.iterations() * fixture.Bytes());
}
BENCHMARK(BM_NameScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file through grep, for comparison (a process per run, as a user would call it).
void BM_GrepCount(benchmark::State& state) {
  const UserFileFixture& fixture = Fixture();
  // LC_ALL=C makes grep compare bytes, and -a makes it read the binary file as text; -c counts
  // matching lines, not records, so lines need not equal matches.
  const std::string command =
      std::string("LC_ALL=C grep -c -i -a ") + kPattern + " " + fixture.Path();
  long lines = 0;
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("grep cannot be started");
      return;
    }
    // At most 63 bytes are read and the array stays zero-terminated, which is enough for a count
    // that strtol then parses.
    char output[64] = {};
    size_t got = std::fread(output, 1, sizeof(output) - 1, pipe);
    int status = ::pclose(pipe);
    // grep also exits non-zero when nothing matched, so a missing pattern ends the benchmark here
    // too.
    if (got == 0 || status != 0) {
      state.SkipWithError("grep failed");
      return;
    }
    lines = std::strtol(output, nullptr, 10);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(state.iterations() * fixture.Bytes());
}
BENCHMARK(BM_GrepCount)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
