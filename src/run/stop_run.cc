// The fatal-error report.
#include "run/stop_run.h"

#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace quenlark {

int stopRun(StatusScreen& screen, const RunStopped& stop, StopReportPlaces places) {
  bool isBreak = stop.kind != RunStopped::Kind::kFailure;
  if (isBreak) {
    // A job in the background may not touch the terminal's input.
    if (places.keyboard) discardTypedKeys();
    screen.writeText(stop.message);
    // In a log file the report is a line of its own, so the next run's
    // transcript, appended after it, starts on a line of its own too.
    if (!screen.isTerminal() && !places.waitForKey) screen.endLine();
  } else {
    screen.endLine();
    screen.writeText(stop.message);
    screen.endLine();
  }
  screen.flush();
  if (!isBreak && places.errorStream) writeErrorLine("quenlark: " + stop.message);
  if (places.waitForKey) {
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
