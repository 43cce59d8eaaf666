#pragma once
// A child process standing in for a BBS (or DOSBox) that holds a user file open.

#include <sys/types.h>

#include <functional>
#include <string>

namespace vuvi::test {

class StandInProcess {
 public:
  // Forks a child whose command name is name; it opens path read-write and keeps it open, runs
  // body with the descriptor, then waits until it is stopped. Returns once the file is open.
  StandInProcess(const std::string& name, const std::string& path,
                 std::function<void(int fd)> body = {});
  ~StandInProcess();
  StandInProcess(const StandInProcess&) = delete;
  StandInProcess& operator=(const StandInProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits (at most timeoutMs) until body has returned; false when it did not in time.
  bool WaitDone(int timeoutMs = 10000);

 private:
  pid_t pid_ = -1;
  int fromChild_ = -1;
};

// Sleeps in the child until the file's bytes at [offset, offset + size) differ from before
// (polling; at most 10 s).
void WaitForChange(int fd, long offset, const std::string& before);
std::string ReadAt(int fd, long offset, size_t size);

}  // namespace vuvi::test
