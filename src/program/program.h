// The program as started: the command line read, and what it asks done.
#pragma once

#include <span>
#include <string_view>

namespace quenlark {

// Runs what the arguments (after the program's name) ask for: the run, the
// check, help or the version. Returns the exit status; a mistake on the
// command line returns 2 before any file is read or written.
int runProgram(std::span<const std::string_view> arguments);

}  // namespace quenlark
