#pragma once
// The command line's subcommands (list, show, check, export, import): parsed with CLI11, run
// without a terminal, on the same data layer as the editor.

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_context.h"

namespace vuvi::cli {

// The first argument names a subcommand.
bool IsCliCommand(std::string_view argument);

// Runs the subcommand in args (args[0] is the subcommand) and returns the exit code. Errors go
// to context.Err as "vuvivuda: <what>: <why>".
int RunCli(const std::vector<std::string>& args, CliContext& context);

// The same for the process: WREN, the current directory, stdout and stderr.
int RunCliMain(int argc, char** argv);

}  // namespace vuvi::cli
