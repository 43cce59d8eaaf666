#pragma once
// What the program's arguments ask for: a subcommand, the editor with its options, the help or
// version text, a demo directory, or a usage error. Decided before the terminal is taken or a
// file is created, so a wrong word never starts the editor.

#include <optional>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/renderer.h"

namespace vuvi::cli {

enum class ProgramAction { Editor, Subcommand, Help, Version, MakeDemo, UsageError };

struct EditorOptions {
  bool Mono = false;
  bool Mouse = true;
  std::optional<Charset> CharacterSet;
  std::optional<ColourMode> Colours;
  std::optional<std::string> NewUserPassword;  // unset: the session's default
  std::string ConfigDir;                       // empty: the current directory
  std::vector<std::string> Positional;         // the record number to start on
};

// The environment variables the editor's options fall back on; null when unset.
struct ProgramEnvironment {
  const char* NoMouse = nullptr;          // VUVIVUDA_NO_MOUSE
  const char* NewUserPassword = nullptr;  // VUVIVUDA_NEWUSER_PASSWORD
};

struct ProgramArguments {
  ProgramAction Action = ProgramAction::Editor;
  EditorOptions Editor;
  std::string DemoDir;  // MakeDemo: where the demo directory goes
  std::string Problem;  // UsageError: the line for stderr, "vuvivuda: ..." without newline
};

// args are the arguments after the program's name.
ProgramArguments ParseProgramArguments(const std::vector<std::string>& args,
                                       const ProgramEnvironment& environment);

}  // namespace vuvi::cli
