#pragma once
// Fault injection into the file calls of the program under test. The fault test program is
// linked with -Wl,--wrap for open, read, write, pread, pwrite, lseek, fsync, fdatasync,
// ftruncate and close, so every such call of the editor goes through the wrappers here; the
// shipped program and the other tests never contain them. Only calls on files whose names are
// in the armed set count, and of those the Nth of one kind fails, comes back short, or is
// interrupted.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace vuvi::test::faults {

enum class Call { Open, Read, Write, Seek, Sync };
enum class Fault {
  Enospc,           // -1, errno ENOSPC
  Eio,              // -1, errno EIO
  Eacces,           // -1, errno EACCES
  Eintr,            // -1, errno EINTR: must be retried, never reported
  Short,            // a read or write moves only part of what was asked
  ShortThenEnospc,  // a write moves part, and the next write finds the disk full
};

const char* CallName(Call call);
const char* FaultName(Fault fault);

struct Plan {
  Call call = Call::Open;
  int nth = 1;  // counted from 1 among the calls of that kind
  Fault fault = Fault::Eio;
};

// Counts (and with a plan, fails) the calls on files whose names, upper-cased, are in names.
void Arm(std::set<std::string> names, std::optional<Plan> plan);
void Disarm();
// Calls of a kind seen since Arm.
int Count(Call call);
// Whether the plan's fault was injected.
bool Fired();

// Arms on construction, disarms at the end of the scope.
class Armed {
 public:
  Armed(std::set<std::string> names, std::optional<Plan> plan) { Arm(std::move(names), plan); }
  ~Armed() { Disarm(); }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;
};

}  // namespace vuvi::test::faults
