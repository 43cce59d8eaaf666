/*
 * Wraps the file calls that the linker routes here and, for files whose upper-cased base name is
 * in the armed set, counts each call by kind and makes the planned Nth one fail, come back short,
 * or report an interruption. Open marks the descriptor it returns in a tracked table. Read, write,
 * seek, sync and truncate check that table, and close clears the entry. All wrappers share one
 * State, which Arm resets and Disarm switches off.
 */
#include "fault/fault_injection.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>

#include "platform/text.h"

extern "C" {
// Each wrapper reaches the system only through these real entry points, so a call made here is
// never wrapped a second time.
int __real_open(const char* path, int flags, ...);
int __real_open64(const char* path, int flags, ...);
int __real_close(int fd);
ssize_t __real_read(int fd, void* buf, size_t count);
ssize_t __real_write(int fd, const void* buf, size_t count);
ssize_t __real_pread(int fd, void* buf, size_t count, off_t offset);
ssize_t __real_pwrite(int fd, const void* buf, size_t count, off_t offset);
ssize_t __real_pread64(int fd, void* buf, size_t count, off_t offset);
ssize_t __real_pwrite64(int fd, const void* buf, size_t count, off_t offset);
off_t __real_lseek(int fd, off_t offset, int whence);
int __real_fsync(int fd);
int __real_fdatasync(int fd);
int __real_ftruncate(int fd, off_t length);
}

namespace vuvi::test::faults {
namespace {

// Descriptors at or above this are never tracked, so calls on them always pass through without
// faults.
constexpr int kMaxFds = 4096;

struct State {
  bool armed = false;
  std::set<std::string> names;
  std::optional<Plan> plan;
  // One counter per Call kind, indexed by the enum value, so the size must follow the enum.
  std::array<int, 5> counts{};
  // Arm resets this table. A file opened before Arm is therefore untracked, which is why the tests
  // reopen files inside the armed scope.
  std::array<bool, kMaxFds> tracked{};
  bool fired = false;
  // The diskFull check runs before counting, so that failing write neither counts nor needs a
  // plan.
  bool diskFull = false;  // after a ShortThenEnospc write: the next write fails
};

// A single function-local static, built on first use and shared by every wrapper.
State& TheState() {
  static State state;
  return state;
}

// False whenever disarmed, so descriptors still marked after Disarm pass through.
bool Tracked(int fd) {
  const State& s = TheState();
  return s.armed && fd >= 0 && fd < kMaxFds && s.tracked[fd];
}

// For example, "/tmp/d/users.bbs" becomes "USERS.BBS", which can then match the armed names.
std::string UpperBaseName(const char* path) {
  std::string name = path;
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name) c = static_cast<char>(UpCaseAscii(c));
  return name;
}

// Counts a call; returns the fault to inject into it, if any.
std::optional<Fault> Next(Call call) {
  State& s = TheState();
  // Counting starts at 1 and runs with or without a plan. With the plan {Write, 2, ...}, write 1
  // passes and write 2 gets the fault.
  const int n = ++s.counts[static_cast<int>(call)];
  if (s.plan && s.plan->call == call && s.plan->nth == n) {
    s.fired = true;
    return s.plan->fault;
  }
  return std::nullopt;
}

int ErrnoOf(Fault fault) {
  switch (fault) {
    case Fault::Enospc:
    case Fault::ShortThenEnospc:
      return ENOSPC;
    case Fault::Eio:
      return EIO;
    case Fault::Eacces:
      return EACCES;
    case Fault::Eintr:
      return EINTR;
    case Fault::Short:
      break;
  }
  return 0;
}

// Runs a transfer of count bytes through real, with the fault of the call applied.
template <typename Real>
ssize_t Transfer(Call call, int fd, size_t count, Real real) {
  // Untracked descriptors are neither counted nor faulted.
  if (!Tracked(fd)) return real(count);
  State& s = TheState();
  if (call == Call::Write && s.diskFull) {
    s.diskFull = false;
    errno = ENOSPC;
    return -1;
  }
  const std::optional<Fault> fault = Next(call);
  if (!fault) return real(count);
  if (*fault == Fault::Short || *fault == Fault::ShortThenEnospc) {
    if (*fault == Fault::ShortThenEnospc) s.diskFull = true;
    // Moves half: a request for 8 bytes moves 4. A 1-byte request is never shortened.
    return real(count > 1 ? count / 2 : count);
  }
  errno = ErrnoOf(*fault);
  return -1;
}

// Used for calls that take no byte count. Short and ShortThenEnospc just run the real call here,
// and diskFull is not set.
template <typename Real>
int Simple(Call call, int fd, Real real) {
  if (!Tracked(fd)) return real();
  const std::optional<Fault> fault = Next(call);
  if (!fault || *fault == Fault::Short || *fault == Fault::ShortThenEnospc) return real();
  errno = ErrnoOf(*fault);
  return -1;
}

template <typename Real>
int Open(const char* path, int flags, mode_t mode, Real real) {
  State& s = TheState();
  // Matching is by name, so only opens of armed files are counted.
  if (!s.armed || !s.names.count(UpperBaseName(path))) return real(path, flags, mode);
  const std::optional<Fault> fault = Next(Call::Open);
  if (fault && *fault != Fault::Short && *fault != Fault::ShortThenEnospc) {
    errno = ErrnoOf(*fault);
    return -1;
  }
  const int fd = real(path, flags, mode);
  // Only a successful open marks the descriptor, and only below kMaxFds.
  if (fd >= 0 && fd < kMaxFds) s.tracked[fd] = true;
  return fd;
}

// A mode is passed only with O_CREAT or O_TMPFILE, so reading one otherwise would fetch an
// argument that was never given. It is read as int because of varargs promotion.
mode_t ModeArgument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

// The table order must match the Call enumerators.
const char* CallName(Call call) {
  constexpr const char* kNames[] = {"open", "read", "write", "seek", "sync"};
  return kNames[static_cast<int>(call)];
}

const char* FaultName(Fault fault) {
  constexpr const char* kNames[] = {"ENOSPC", "EIO", "EACCES", "EINTR", "short", "short+ENOSPC"};
  return kNames[static_cast<int>(fault)];
}

void Arm(std::set<std::string> names, std::optional<Plan> plan) {
  State& s = TheState();
  // Clears the counts, fired, diskFull and tracked state left by any earlier run.
  s = State{};
  s.names = std::move(names);
  s.plan = plan;
  s.armed = true;
}

// Leaves the counts and fired untouched, so Count and Fired still answer after the scope ends.
void Disarm() {
  TheState().armed = false;
}

int Count(Call call) {
  return TheState().counts[static_cast<int>(call)];
}

bool Fired() {
  return TheState().fired;
}

}  // namespace vuvi::test::faults

using vuvi::test::faults::Call;

extern "C" {

int __wrap_open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = vuvi::test::faults::ModeArgument(flags, args);
  va_end(args);
  return vuvi::test::faults::Open(
      path, flags, mode, [](const char* p, int f, mode_t m) { return __real_open(p, f, m); });
}

int __wrap_open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = vuvi::test::faults::ModeArgument(flags, args);
  va_end(args);
  return vuvi::test::faults::Open(
      path, flags, mode, [](const char* p, int f, mode_t m) { return __real_open64(p, f, m); });
}

// The entry is cleared even when disarmed, so a reused descriptor number does not inherit
// tracking.
int __wrap_close(int fd) {
  auto& tracked = vuvi::test::faults::TheState().tracked;
  if (fd >= 0 && fd < vuvi::test::faults::kMaxFds) tracked[fd] = false;
  return __real_close(fd);
}

ssize_t __wrap_read(int fd, void* buf, size_t count) {
  return vuvi::test::faults::Transfer(Call::Read, fd, count,
                                      [&](size_t n) { return __real_read(fd, buf, n); });
}

ssize_t __wrap_write(int fd, const void* buf, size_t count) {
  return vuvi::test::faults::Transfer(Call::Write, fd, count,
                                      [&](size_t n) { return __real_write(fd, buf, n); });
}

ssize_t __wrap_pread(int fd, void* buf, size_t count, off_t offset) {
  return vuvi::test::faults::Transfer(Call::Read, fd, count,
                                      [&](size_t n) { return __real_pread(fd, buf, n, offset); });
}

ssize_t __wrap_pwrite(int fd, const void* buf, size_t count, off_t offset) {
  return vuvi::test::faults::Transfer(Call::Write, fd, count,
                                      [&](size_t n) { return __real_pwrite(fd, buf, n, offset); });
}

ssize_t __wrap_pread64(int fd, void* buf, size_t count, off_t offset) {
  return vuvi::test::faults::Transfer(Call::Read, fd, count,
                                      [&](size_t n) { return __real_pread64(fd, buf, n, offset); });
}

ssize_t __wrap_pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  return vuvi::test::faults::Transfer(
      Call::Write, fd, count, [&](size_t n) { return __real_pwrite64(fd, buf, n, offset); });
}

off_t __wrap_lseek(int fd, off_t offset, int whence) {
  if (!vuvi::test::faults::Tracked(fd)) return __real_lseek(fd, offset, whence);
  const auto fault = vuvi::test::faults::Next(Call::Seek);
  // A Short seek has nothing to shorten, so it runs the real call.
  if (!fault || *fault == vuvi::test::faults::Fault::Short) return __real_lseek(fd, offset, whence);
  errno = vuvi::test::faults::ErrnoOf(*fault);
  return -1;
}

int __wrap_fsync(int fd) {
  return vuvi::test::faults::Simple(Call::Sync, fd, [&] { return __real_fsync(fd); });
}

int __wrap_fdatasync(int fd) {
  return vuvi::test::faults::Simple(Call::Sync, fd, [&] { return __real_fdatasync(fd); });
}

// Cutting a file changes it: counted as a write.
int __wrap_ftruncate(int fd, off_t length) {
  // This shares the Write counter, so a Write plan's nth counts truncates and writes together.
  return vuvi::test::faults::Simple(Call::Write, fd, [&] { return __real_ftruncate(fd, length); });
}

}  // extern "C"
