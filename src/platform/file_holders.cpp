/*
 * Finds other processes that have given files open by comparing device and inode numbers rather
 * than paths. The target files are stat'ed once, then each numeric /proc entry's fd directory is
 * scanned and every descriptor stat'ed through its link; any match lists that process. Its command
 * name is cleaned of control bytes for display, and DOSBox is recognised from either the command
 * name or the executable's base name.
 */
#include "platform/file_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace vuvi {
namespace {

// Names a file independently of the path used to reach it: two paths with equal pairs are the same
// file, hard links included.
struct FileId {
  dev_t Device;
  ino_t Inode;
  bool operator==(const FileId&) const = default;
};

std::vector<FileId> IdsOf(const std::vector<std::string>& paths) {
  std::vector<FileId> ids;
  for (const std::string& path : paths) {
    struct stat st {};
    // A path stat cannot resolve is dropped, so the result may be shorter than paths.
    if (stat(path.c_str(), &st) == 0) ids.push_back({st.st_dev, st.st_ino});
  }
  return ids;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// A /proc entry name that is a process id.
bool ParsePid(const char* name, pid_t& pid) {
  // An empty name or one with any non-digit ("self", "sys") is no process; "0" parses but is
  // rejected as pid 0.
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  }
  pid = static_cast<pid_t>(std::strtol(name, nullptr, 10));
  return pid > 0;
}

// Whether any open descriptor of the process is one of the files. stat follows the
// descriptor's link to the file itself, whatever its path says (deleted, another mount).
bool HoldsAny(const std::string& fdDir, const std::vector<FileId>& ids) {
  DirHandle dir(opendir(fdDir.c_str()));
  if (!dir) return false;
  while (const dirent* entry = readdir(dir.get())) {
    // Skips the "." and ".." entries, along with any other name starting with a dot.
    if (entry->d_name[0] == '.') continue;
    struct stat st {};
    if (stat((fdDir + "/" + entry->d_name).c_str(), &st) != 0) continue;
    if (std::find(ids.begin(), ids.end(), FileId{st.st_dev, st.st_ino}) != ids.end()) return true;
  }
  return false;
}

std::string CommandName(const std::string& processDir) {
  std::ifstream in(processDir + "/comm");
  std::string name;
  std::getline(in, name);
  // Any process may name itself anything: no control byte goes on to a terminal.
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return name;
}

std::string ExecutableBaseName(const std::string& processDir) {
  char target[4096];
  // An unreadable link, as for a process this one may not inspect, yields an empty name, which
  // IsDosBoxName does not match.
  const ssize_t n = readlink((processDir + "/exe").c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  const std::string path(target, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsDosBoxName(const std::string& program) {
  std::string lower = program;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("dosbox") != std::string::npos;
}

std::vector<FileHolder> FindFileHolders(const std::vector<std::string>& paths,
                                        const std::string& procRoot) {
  std::vector<FileHolder> holders;
  const std::vector<FileId> ids = IdsOf(paths);
  // None of the target files exists, so /proc is not scanned at all.
  if (ids.empty()) return holders;
  DirHandle proc(opendir(procRoot.c_str()));
  if (!proc) return holders;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc.get())) {
    pid_t pid = 0;
    // This process is never listed, whatever files it holds itself.
    if (!ParsePid(entry->d_name, pid) || pid == self) continue;
    const std::string processDir = procRoot + "/" + entry->d_name;
    if (!HoldsAny(processDir + "/fd", ids)) continue;
    FileHolder holder;
    holder.Pid = pid;
    holder.Program = CommandName(processDir);
    // Both names are tried because a process can rename its comm, while the executable link still
    // names the program file.
    holder.IsDosBox = IsDosBoxName(holder.Program) || IsDosBoxName(ExecutableBaseName(processDir));
    // Set only after the DOSBox check, so the placeholder never takes part in it.
    if (holder.Program.empty()) holder.Program = "?";
    holders.push_back(std::move(holder));
  }
  // readdir gives no defined order; sorting by pid keeps the list and DescribeHolders' text
  // stable.
  std::sort(holders.begin(), holders.end(),
            [](const FileHolder& a, const FileHolder& b) { return a.Pid < b.Pid; });
  return holders;
}

// No holders give an empty string; two give, for example, "dosbox (pid 12), vim (pid 40)".
std::string DescribeHolders(const std::vector<FileHolder>& holders) {
  std::string text;
  for (const FileHolder& holder : holders) {
    if (!text.empty()) text += ", ";
    text += holder.Program + " (pid " + std::to_string(holder.Pid) + ")";
  }
  return text;
}

}  // namespace vuvi
