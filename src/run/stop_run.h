// The fatal stop: the report that ends a run early, and its exit status.
#pragma once

#include "platform/run_stopped.h"
#include "run/status_screen.h"

namespace quenlark {

inline constexpr int kExitFinished = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBreak = 130;
inline constexpr int kExitTerminated = 143;  // 128 + SIGTERM, as the shell reports it

// Writes the report for `stop` at the cursor: the message on a line of its
// own (or "*Break*"), then, only when standard input and output are both the
// console, "Hit any key to return to system" and a wait for one key. Returns
// the exit status the run ends with: 1 for a failure, 130 for the break key,
// 143 when the run was told to end ("*Terminated*").
int stopRun(StatusScreen& screen, const RunStopped& stop, bool interactive);

}  // namespace quenlark
