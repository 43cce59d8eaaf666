/*
 * Reads a terminal's column count through TIOCGWINSZ.
 */
#include "platform/terminal_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace vuvi {

std::optional<int> TerminalColumns(int fd) {
  if (!isatty(fd)) return std::nullopt;
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  // A failed query or a zero width falls back to 80.
  return 80;
}

}  // namespace vuvi
