/*
 * Repeats a single read or write call until the whole buffer has moved, with ReadAll and WriteAll
 * sharing one retry loop. Each lambda chooses between the descriptor's own position and an
 * explicit offset advanced by the bytes already moved.
 */
#include "platform/io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vuvi {
namespace {

template <typename Call>
size_t TransferAll(int fd, size_t size, short waitEvent, int& err, Call&& call) {
  size_t done = 0;
  err = 0;
  while (done < size) {
    // call receives the bytes moved so far, so each attempt resumes where the previous one
    // stopped.
    ssize_t moved = call(done);
    if (moved < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A non-blocking descriptor (a terminal) that is not ready: wait until it is.
        pollfd ready{fd, waitEvent, 0};
        ::poll(&ready, 1, -1);
        continue;
      }
      err = errno;
      break;
    }
    // Zero bytes moved ends the loop with err still 0, which for a read is the end of the file.
    if (moved == 0) break;
    done += static_cast<size_t>(moved);
  }
  return done;
}

}  // namespace

size_t ReadAll(int fd, uint8_t* out, size_t size, off_t offset, int& err) {
  return TransferAll(fd, size, POLLIN, err, [&](size_t done) {
    return offset < 0 ? ::read(fd, out + done, size - done)
                      : ::pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
  });
}

size_t WriteAll(int fd, const uint8_t* data, size_t size, off_t offset, int& err) {
  size_t done = TransferAll(fd, size, POLLOUT, err, [&](size_t doneSoFar) {
    return offset < 0 ? ::write(fd, data + doneSoFar, size - doneSoFar)
                      : ::pwrite(fd, data + doneSoFar, size - doneSoFar,
                                 offset + static_cast<off_t>(doneSoFar));
  });
  // A write that returned 0 before finishing leaves err at 0; setting ENOSPC keeps the short write
  // from looking like success.
  if (done < size && err == 0) err = ENOSPC;
  return done;
}

}  // namespace vuvi
