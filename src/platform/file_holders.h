#pragma once
// Which other processes have a file open: found through /proc/PID/fd of every process this
// one may inspect. Where the system gives no /proc, or a process may not be inspected, it is
// simply not seen.

#include <sys/types.h>

#include <string>
#include <vector>

namespace vuvi {

struct FileHolder {
  pid_t Pid = 0;
  std::string Program;  // the process's command name (/proc/PID/comm)
  bool IsDosBox = false;
};

// The processes other than this one with any of the files at paths open, by pid. A path that
// names no file is left out. procRoot stands for /proc (tests point it at a tree of their own).
std::vector<FileHolder> FindFileHolders(const std::vector<std::string>& paths,
                                        const std::string& procRoot = "/proc");

// "name (pid N)", joined with ", ".
std::string DescribeHolders(const std::vector<FileHolder>& holders);

// Whether a program name stands for a DOSBox build (dosbox, DOSBox-X, dosbox-staging ...).
bool IsDosBoxName(const std::string& program);

}  // namespace vuvi
