#pragma once
// How the program ends from deep inside an operation.

#include <stdexcept>
#include <string>

namespace vuvi {

// Run-time error numbers of file operations (they become the exit code).
constexpr int kErrFileNotFound = 2;
constexpr int kErrPathNotFound = 3;
constexpr int kErrTooManyOpenFiles = 4;
constexpr int kErrAccessDenied = 5;
constexpr int kErrDiskRead = 100;   // short read
constexpr int kErrDiskWrite = 101;  // write failure
constexpr int kErrFileNotOpen = 103;

// A file operation failed and nothing handles it: the program ends with a run-time error
// report (terminal restored, one line naming number, operation and file, exit code = Code).
class RunTimeError : public std::runtime_error {
 public:
  RunTimeError(int code, std::string operation, std::string file)
      : std::runtime_error("Runtime error " + std::to_string(code) + " (" + operation + " " +
                           file + ")"),
        Code(code),
        Operation(std::move(operation)),
        File(std::move(file)) {}
  int Code;
  std::string Operation;
  std::string File;
};

// The program ends here with this exit code; whatever it wrote on the screen before
// (a message, the shutdown banner) stays visible in the shell.
struct ProgramExit {
  int Code = 0;
};

}  // namespace vuvi
