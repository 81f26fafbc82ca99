// The keyboard: the break key (Ctrl+Break, Ctrl+C on a terminal), noticed
// between steps, and the wait for one key press after a fatal error.
#pragma once

#include "platform/run_stopped.h"

namespace quenlark {

// From now on the break key sets a flag instead of ending the process; so
// does a request to end the run (SIGTERM on POSIX).
void watchBreakKey();
bool breakKeyPressed();
// Whether the stop that breakKeyPressed() tells of was a request to end the
// run rather than the key itself.
bool terminationRequested();

// The one break check: throws RunStopped::breakKey() when the break key was
// pressed or the run was told to end, so the driver reports it.
inline void checkBreakKey() {
  if (breakKeyPressed()) throw RunStopped::breakKey();
}

// Throws away the keys typed so far.
void discardTypedKeys();
// Waits for one key press on the console, without echo; restores its mode.
void waitForKeyPress();
// A short pause before the key wait, so a key still held is not taken.
void pauseBriefly();

}  // namespace quenlark
