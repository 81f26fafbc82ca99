// The fatal-error report.
#include "run/stop_run.h"

#include "platform/keyboard.h"

namespace quenlark {

int stopRun(StatusScreen& screen, const RunStopped& stop, bool interactive) {
  bool isBreak = stop.kind != RunStopped::Kind::kFailure;
  if (isBreak) {
    discardTypedKeys();
    screen.writeText(stop.message);
  } else {
    screen.endLine();
    screen.writeText(stop.message);
    screen.endLine();
  }
  if (interactive) {
    screen.endLine();
    screen.writeText("Hit any key to return to system");
    screen.flush();
    pauseBriefly();
    discardTypedKeys();
    waitForKeyPress();
    screen.endLine();
  }
  screen.flush();
  if (stop.kind == RunStopped::Kind::kTerminate) return kExitTerminated;
  return isBreak ? kExitBreak : kExitFailed;
}

}  // namespace quenlark
