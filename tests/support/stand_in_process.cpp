/*
 * Forks a child that opens a file read-write and keeps it open, reporting over a pipe with one 'r'
 * byte once the file is open and one 'd' byte once the body has run. The constructor and WaitDone
 * block on those bytes, and the destructor kills and reaps the child. ReadAt and WaitForChange
 * read the file by offset for use inside a body.
 */
#include "support/stand_in_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace vuvi::test {

StandInProcess::StandInProcess(const std::string& name, const std::string& path,
                               std::function<void(int fd)> body) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  // Flushing first keeps stdio text buffered before the fork from being written twice, once by
  // each process.
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    close(fds[0]);
    prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) _exit(1);
    char mark = 'r';
    if (write(fds[1], &mark, 1) != 1) _exit(1);
    if (body) body(fd);
    mark = 'd';
    if (write(fds[1], &mark, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(fds[1]);
  fromChild_ = fds[0];
  char mark = 0;
  // An end of file here means the child exited before opening the file, for example when open
  // failed.
  if (read(fromChild_, &mark, 1) != 1 || mark != 'r') throw std::runtime_error("child failed");
}

StandInProcess::~StandInProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fromChild_ >= 0) close(fromChild_);
}

bool StandInProcess::WaitDone(int timeoutMs) {
  pollfd p{fromChild_, POLLIN, 0};
  // A timeout returns false. If the child died, the pipe reads 0 bytes and the result is also
  // false.
  if (poll(&p, 1, timeoutMs) != 1) return false;
  char mark = 0;
  return read(fromChild_, &mark, 1) == 1 && mark == 'd';
}

std::string ReadAt(int fd, long offset, size_t size) {
  std::string bytes(size, '\0');
  const ssize_t n = pread(fd, bytes.data(), size, offset);
  // A failed pread (-1) or a read at or past the end gives an empty string. A short read keeps
  // only the bytes read.
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

void WaitForChange(int fd, long offset, const std::string& before) {
  // At most 1000 sleeps of 10 ms, about 10 s. A timeout returns just like a change.
  for (int i = 0; i < 1000 && ReadAt(fd, offset, before.size()) == before; ++i) usleep(10000);
}

}  // namespace vuvi::test
