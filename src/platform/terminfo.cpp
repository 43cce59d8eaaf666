// Kept apart: <term.h> defines a macro for every terminfo capability name.
#include "platform/terminfo.h"

#include <curses.h>
#include <term.h>

namespace vuvi {

int TerminfoColours(const std::string& term) {
  if (term.empty()) return 0;
  int error = 0;
  // Not the program's terminal: the entry is only read, and freed again.
  if (setupterm(term.c_str(), -1, &error) != OK) return 0;
  const int colours = tigetnum("colors");
  del_curterm(cur_term);
  cur_term = nullptr;
  return colours > 0 ? colours : 0;
}

}  // namespace vuvi
