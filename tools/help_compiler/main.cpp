// help_compiler SOURCE OUTPUT: compiles the help source into the help file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "help_compiler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: help_compiler SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "help_compiler: cannot read %s\n", argv[1]);
    return 1;
  }
  // Reads the whole file as bytes; binary mode keeps any '\r', which the reader strips itself.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  vuvi::helpc::HelpSource source;
  std::vector<uint8_t> file;
  std::string error;
  if (!vuvi::helpc::ParseHelpSource(text, source, error) ||
      !vuvi::helpc::BuildHelpFile(source, file, error)) {
    // Parse faults begin with "line N: ", giving SOURCE:line N: ...; faults from BuildHelpFile and
    // "no topics" carry no line.
    std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
    return 1;
  }
  // OUTPUT is replaced by renaming only after the whole file has been written and closed without
  // error; on failure the temporary file is removed.
  const std::string temp = std::string(argv[2]) + ".tmp";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out || std::rename(temp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "help_compiler: cannot write %s\n", argv[2]);
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
