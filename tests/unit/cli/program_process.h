#pragma once
// Runs the built vuvivuda program in a directory (its current directory and WREN) with stdout
// where a test needs it, and keeps its exit code and what it wrote to stderr.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace vuvi::test {

enum class ProgramStdout {
  DevNull,     // stdin and stdout /dev/null
  DevFull,     // stdout a full disk
  ClosedPipe,  // stdout a pipe nobody reads any more, SIGPIPE ignored as a shell's trap '' PIPE
  Terminal,    // stdin and stdout a terminal (80x25)
};

struct ProgramRun {
  int Code = -1;  // the exit code; 128 + the signal when a signal ended it
  std::string Err;
  bool Ended = true;  // false: it was still running after the patience and was killed
};

// Upper bound for a program that should end at once; a wrong decision that starts the editor in
// the terminal would otherwise wait for keys for ever.
constexpr int kProgramPatienceMs = 10000;

inline ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& dir,
                             ProgramStdout where) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (std::string(*entry).rfind("WREN=", 0) != 0) environment.emplace_back(*entry);
  }
  environment.push_back("WREN=" + dir);
  environment.push_back("TERM=xterm-256color");
  std::vector<char*> envp, argv = {const_cast<char*>(VUVI_BINARY)};
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int err[2], out[2] = {-1, -1}, master = -1, slave = -1;
  if (pipe2(err, O_CLOEXEC) != 0) return {};
  if (where == ProgramStdout::ClosedPipe) {
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    close(out[0]);
  }
  if (where == ProgramStdout::Terminal) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, where == ProgramStdout::ClosedPipe ? SIG_IGN : SIG_DFL);
    int in = -1, stdoutFd = -1;
    switch (where) {
      case ProgramStdout::DevNull:
        in = stdoutFd = open("/dev/null", O_RDWR);
        break;
      case ProgramStdout::DevFull:
        in = open("/dev/null", O_RDONLY);
        stdoutFd = open("/dev/full", O_WRONLY);
        break;
      case ProgramStdout::ClosedPipe:
        in = open("/dev/null", O_RDONLY);
        stdoutFd = out[1];
        break;
      case ProgramStdout::Terminal:
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        in = stdoutFd = slave;
        break;
    }
    if (in < 0 || stdoutFd < 0 || dup2(in, 0) < 0 || dup2(stdoutFd, 1) < 0 || dup2(err[1], 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    execve(VUVI_BINARY, argv.data(), envp.data());
    _exit(127);
  }
  close(err[1]);
  if (out[1] >= 0) close(out[1]);
  if (slave >= 0) close(slave);

  ProgramRun run;
  char buffer[4096];
  for (;;) {
    pollfd ready{err[0], POLLIN, 0};
    if (poll(&ready, 1, kProgramPatienceMs) <= 0) {
      run.Ended = false;
      kill(pid, SIGKILL);
      break;
    }
    const ssize_t got = read(err[0], buffer, sizeof buffer);
    if (got <= 0) break;
    run.Err.append(buffer, static_cast<size_t>(got));
  }
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (master >= 0) close(master);
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace vuvi::test
