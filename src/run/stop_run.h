// The fatal stop: the report that ends a run early, and its exit status.
#pragma once

#include <string>

#include "platform/run_stopped.h"
#include "run/exit_status.h"
#include "screen/status_screen.h"

namespace quenlark {

// Where the report goes besides the screen, from what the standard streams are.
struct StopReportPlaces {
  // Standard input is the console and the run is in its foreground, so the
  // typed keys are the run's to discard.
  bool keyboard = false;
  // The keyboard, and standard output is the console too: the key wait.
  bool waitForKey = false;
  // Standard output is not a terminal and standard error is another file:
  // a failure's message goes there too, for whoever reads that.
  bool errorStream = false;
};

// Writes the report for `stop` at the cursor: the message on a line of its
// own (or "*Break*", "*Terminated*"); a failure's message also as
// "quenlark: MESSAGE" on standard error when `places.errorStream`; then, when
// `places.waitForKey`, "Hit any key to return to system" and a wait for one
// key. Returns the exit status the run ends with: 1 for a failure, 130 for
// the break key, 143 when the run was told to end (SIGTERM).
int stopRun(StatusScreen& screen, const RunStopped& stop, StopReportPlaces places);

// The message that reports `stop`: its own, and for a run as root that was
// refused, how to run Quenlark instead (as the one user who could steer it,
// or as the board's user), naming the board folder.
std::string stopMessage(const RunStopped& stop);

}  // namespace quenlark
