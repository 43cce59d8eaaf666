#pragma once
// Moving a whole buffer through a file descriptor: partial transfers are continued and
// interrupted calls retried, so a caller sees either everything moved or the error that
// stopped it. Async-signal-safe (only read, write, pread, pwrite and poll are called).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace vuvi {

// offset < 0: the descriptor's own position (read/write); otherwise pread/pwrite at offset.
// Returns the bytes moved; err is 0, or the errno that stopped the transfer (ENOSPC when a
// write moved nothing). A read that meets the end of the file stops early with err 0.
size_t ReadAll(int fd, uint8_t* out, size_t size, off_t offset, int& err);
size_t WriteAll(int fd, const uint8_t* data, size_t size, off_t offset, int& err);

}  // namespace vuvi
