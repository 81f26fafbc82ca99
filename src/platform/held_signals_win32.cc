// Windows has no signals to hold: the console's break reaches the run as a
// flag that it looks at between steps.
#include "platform/held_signals.h"

namespace quenlark {

void holdSignals(SignalHold) {}
void releaseSignals(SignalHold) {}

}  // namespace quenlark
