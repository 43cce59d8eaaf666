// The import of a JSON user file into the demo BBS directory, as a dry run and, when the first
// byte asks for it, applied. A dry run changes no file; an import ends with one of its exit
// codes; an import applied a second time changes nothing more (its values are absolute), and no
// import ever changes a file's length.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/cli_context.h"
#include "data/demo_directory.h"
#include "fuzz_support.h"

namespace vuvi::fuzz {
namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;

constexpr const char* kInputName = "import.json";

// The demo directory's files, made once.
const Files& DemoFiles() {
  static const Files files = [] {
    static const test::TempDir demo;
    std::string message;
    const std::string dir = demo.Path() + "demo/";
    FUZZ_CHECK(MakeDemoDirectory(dir, message) == 0);
    Files read;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      read[entry.path().filename().string()] =
          std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    return read;
  }();
  return files;
}

Files Snapshot(const test::TempDir& dir) {
  Files files;
  for (const std::string& name : dir.Names()) {
    if (name != kInputName) files[name] = ReadFile(dir, name);
  }
  return files;
}

int Import(const test::TempDir& dir, bool apply) {
  std::ostringstream out, err;
  cli::CliContext context{dir.Path(), dir.Path(), out, err, std::nullopt, 0};
  std::vector<std::string> args = {"import", dir.File(kInputName)};
  if (apply) {
    args.push_back("--apply");
    args.push_back("--no-journal");
  }
  const int code = cli::RunCli(args, context);
  FUZZ_CHECK(code == cli::kExitOk || code == cli::kExitFindings || code == cli::kExitCannotRead);
  return code;
}

}  // namespace
}  // namespace vuvi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvi::fuzz;
  FuzzInput input(data, size);
  const bool apply = (input.Byte() & 1) != 0;
  const std::vector<uint8_t> json = input.Rest();

  const vuvi::test::TempDir& dir = FreshScratchDir();
  for (const auto& [name, bytes] : DemoFiles()) WriteFile(dir, name, bytes);
  WriteFile(dir, kInputName, json);

  Import(dir, false);
  FUZZ_CHECK(Snapshot(dir) == DemoFiles());
  if (!apply) return 0;

  if (Import(dir, true) != vuvi::cli::kExitOk) return 0;
  const Files once = Snapshot(dir);
  for (const auto& [name, bytes] : DemoFiles()) {
    FUZZ_CHECK(once.count(name) == 1 && once.at(name).size() == bytes.size());
  }
  Import(dir, true);
  FUZZ_CHECK(Snapshot(dir) == once);
  return 0;
}
