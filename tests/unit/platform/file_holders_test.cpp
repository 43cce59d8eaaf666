/*
 * Tests FindFileHolders, which reports the processes holding any of given files open, against
 * made-up /proc trees in a scratch directory and against the real one with a forked child. A fake
 * process is a directory named by pid with a comm file, an optional exe link and numbered fd links
 * to its files. The tests cover which processes are listed, how command names come back and how
 * DOSBox builds are told by name or executable.
 */
#include "platform/file_holders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "unit/data/temp_dir.h"

namespace vuvi {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// One process of a made-up /proc: its command name, executable and open files.
void AddProcess(const std::string& proc, const std::string& pid, const std::string& comm,
                const std::string& exe, const std::vector<std::string>& openFiles) {
  const std::string dir = proc + "/" + pid;
  fs::create_directories(dir + "/fd");
  std::ofstream(dir + "/comm") << comm << '\n';
  if (!exe.empty()) fs::create_symlink(exe, dir + "/exe");
  int fd = 0;
  for (const std::string& file : openFiles) {
    fs::create_symlink(file, dir + "/fd/" + std::to_string(fd++));
  }
}

TEST(FileHoldersTest, ProcessesWithTheFilesOpenAreFoundInAProcTree) {
  ScratchDir dir;
  dir.Write("USERS.BBS", {1});
  dir.Write("WUSERS.BBS", {2});
  dir.Write("OTHER", {3});
  const std::string proc = dir.File("proc");
  const std::string users = dir.File("USERS.BBS"), extras = dir.File("WUSERS.BBS");
  AddProcess(proc, "100", "DOSBox-X", "", {"/dev/null", users});
  AddProcess(proc, "200", "bbs", "/opt/emu/dosbox-staging", {extras});
  AddProcess(proc, "300", "editor", "", {dir.File("OTHER")});
  AddProcess(proc, std::to_string(getpid()), "self", "", {users});  // this process
  AddProcess(proc, "400", "evil\x1b[2J", "", {users});
  fs::create_directories(proc + "/500");  // a process that may not be inspected: no fd
  // The self link points at pid 100, which is still listed only once.
  fs::create_directory_symlink(proc + "/100", proc + "/self");

  const std::vector<FileHolder> holders = FindFileHolders({users, extras}, proc);
  // Expected are 100 and 200 for the two files, and 400; 300 holds another file, while this
  // process and 500 are skipped.
  ASSERT_EQ(holders.size(), 3u);
  EXPECT_EQ(holders[0].Pid, 100);
  EXPECT_EQ(holders[0].Program, "DOSBox-X");
  EXPECT_TRUE(holders[0].IsDosBox);
  EXPECT_EQ(holders[1].Pid, 200);
  EXPECT_TRUE(holders[1].IsDosBox);  // by its executable
  // The ESC in the command name comes back as '?'.
  EXPECT_EQ(holders[2].Program, "evil?[2J");
  EXPECT_FALSE(holders[2].IsDosBox);
  EXPECT_EQ(DescribeHolders({holders[0], holders[1]}), "DOSBox-X (pid 100), bbs (pid 200)");
}

TEST(FileHoldersTest, NothingIsFoundWithoutAProcTreeOrWithoutTheFile) {
  ScratchDir dir;
  dir.Write("USERS.BBS", {1});
  EXPECT_TRUE(FindFileHolders({dir.File("USERS.BBS")}, dir.File("no-proc")).empty());
  EXPECT_TRUE(FindFileHolders({dir.File("MISSING.BBS")}).empty());
}

TEST(FileHoldersTest, ARealChildProcessHoldingTheFileIsFoundByName) {
  ScratchDir dir;
  dir.Write("USERS.BBS", {1});
  const std::string users = dir.File("USERS.BBS");
  // This process holds the file as well, so the single holder found must be the child.
  const int ownFd = open(users.c_str(), O_RDONLY);  // this process is never listed
  int ready[2];
  // The child writes to the pipe only after opening the file, so the search runs once the child
  // holds it.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_NAME, "dosbox", 0, 0, 0);
    const int fd = open(users.c_str(), O_RDWR);
    if (fd < 0 || write(ready[1], "r", 1) != 1) _exit(1);
    for (;;) pause();
  }
  char mark = 0;
  ASSERT_EQ(read(ready[0], &mark, 1), 1);
  const std::vector<FileHolder> holders = FindFileHolders({users});
  // The child is killed and reaped before the asserts, so a failing assert leaves no process
  // behind.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  close(ownFd);
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(holders[0].Pid, child);
  EXPECT_EQ(holders[0].Program, "dosbox");
  EXPECT_TRUE(holders[0].IsDosBox);
  // With the child reaped and nothing else holding the file, nothing is listed.
  EXPECT_TRUE(FindFileHolders({users}).empty());
}

TEST(FileHoldersTest, DosBoxBuildsAreToldByName) {
  for (const char* name : {"dosbox", "DOSBox", "dosbox-x", "dosbox-staging", "DOSBOX.EXE"}) {
    EXPECT_TRUE(IsDosBoxName(name)) << name;
  }
  for (const char* name : {"", "bbs", "dosemu", "box", "dos-box"}) {
    EXPECT_FALSE(IsDosBoxName(name)) << name;
  }
}

}  // namespace
}  // namespace vuvi
