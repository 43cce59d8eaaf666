// The name-list reader and its append: a random TRASHCAN.CTL (or none) and a random name.
// Membership agrees with a plain model of the list (lines ended by CR LF, LF or a lone CR, at
// most 255 bytes kept of each; the whole name or one of its first five words, upper-cased);
// a confirmed add leaves the list's old bytes followed by the name as one ended line, or the
// list untouched when the name is in it already or holds a control byte.

#include <algorithm>
#include <string>
#include <vector>

#include "commands/name_lists.h"
#include "editor/session.h"
#include "fuzz_support.h"
#include "input/field_input.h"
#include "platform/clock.h"
#include "platform/scripted_console.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "screen/output.h"

namespace vuvi::fuzz {
namespace {

std::vector<std::string> ListLines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  if (bytes.empty()) return {""};
  while (i < bytes.size()) {
    const uint8_t c = bytes[i++];
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else if (line.size() < kMaxTextLine) {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool ModelFinds(const std::vector<uint8_t>& list, const std::string& name) {
  const std::string upper = UpperCase(name);
  std::vector<std::string> words;
  size_t start = 0;
  while (words.size() < 5) {
    const size_t blank = upper.find(' ', start);
    words.push_back(upper.substr(start, blank == std::string::npos ? blank : blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  for (const std::string& raw : ListLines(list)) {
    const std::string line = UpperCase(raw);
    if (line == upper) return true;
    if (!line.empty() && std::find(words.begin(), words.end(), line) != words.end()) return true;
  }
  return false;
}

}  // namespace
}  // namespace vuvi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvi;
  using namespace vuvi::fuzz;
  FuzzInput in(data, size);
  const uint8_t options = in.Byte();
  const auto nameBytes = in.Chunk(UserRecord::kNameCapacity);
  const std::string name(nameBytes.begin(), nameBytes.end());
  const auto list = in.Rest();
  const bool exists = (options & 1) != 0;

  const test::TempDir& dir = FreshScratchDir();
  if (exists) WriteFile(dir, "TRASHCAN.CTL", list);

  ScriptedConsole console;
  FixedClock clock{DateTime{1992, 2, 3, 9, 5, 0, 0}};
  Session session(console, clock);
  InitScreen(session.screen);
  InitFieldInput(session.screen);
  session.store.SystemDir = dir.Path();
  session.bbs.WorkDir = dir.Path();

  const bool found = InNameList(session, name, "TRASHCAN.CTL");
  FUZZ_CHECK(found == (exists && ModelFinds(list, name)));

  const bool control = std::any_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  console.Type("Y").Key(' ');
  try {
    AddToNameList(session, name, "TRASHCAN.CTL");
  } catch (const ScriptExhausted&) {
    FUZZ_CHECK(false);  // one answer and one key close every path
  }
  FUZZ_CHECK(session.screen.Popups.empty());
  const std::vector<uint8_t> after = ReadFile(dir, "TRASHCAN.CTL");
  std::vector<uint8_t> expected = exists ? list : std::vector<uint8_t>{};
  if (found || control) {
    FUZZ_CHECK(after == expected);
    return 0;
  }
  if (!expected.empty() && expected.back() != '\n' && expected.back() != '\r') {
    expected.push_back('\r');
    expected.push_back('\n');
  }
  expected.insert(expected.end(), name.begin(), name.end());
  expected.push_back('\r');
  expected.push_back('\n');
  FUZZ_CHECK(after == expected);
  return 0;
}
