#pragma once
// The width of the terminal a file descriptor writes to, for output that fits the screen.

#include <optional>

namespace vuvi {

// Columns of the terminal fd is, or nothing when fd is not a terminal (a pipe, a file).
std::optional<int> TerminalColumns(int fd);

}  // namespace vuvi
