// The whole run, from a cleared console to "Finished!".
#pragma once

namespace quenlark {

// Reads quenlark.cfg and doors.cfg in the working directory, scans the
// caller log and writes both bulletins. Returns the exit status
// (run/exit_status.h): 0 when finished, 1 when a failure stopped the run,
// 130 after the break key, 143 when the run was told to end (SIGTERM).
// `quiet` (--quiet): no status screen, no transcript and never a key wait;
// the warnings, and the report of what stopped the run, on standard error.
int runSequence(bool quiet = false);

}  // namespace quenlark
