// How the program ends: its exit statuses, and the one line it writes when
// what it put on standard output was lost.
#pragma once

#include <string_view>

namespace quenlark {

inline constexpr int kExitFinished = 0;
// A run stopped by a failure, or a check that found something to mend.
inline constexpr int kExitFailed = 1;
// A mistake on the command line, before any file is read or written.
inline constexpr int kExitCommandLine = 2;
inline constexpr int kExitBreak = 130;       // 128 + SIGINT, as the shell reports it
inline constexpr int kExitTerminated = 143;  // 128 + SIGTERM

// On standard error when what --help, --version or --check wrote was lost.
inline constexpr std::string_view kOutputLostLine =
    "quenlark: standard output could not be written";

}  // namespace quenlark
