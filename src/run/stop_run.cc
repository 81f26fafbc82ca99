// The fatal-error report.
#include "run/stop_run.h"

#include <string>

#include "platform/console.h"
#include "platform/file_messages.h"
#include "platform/folders.h"
#include "platform/keyboard.h"

namespace quenlark {

namespace {

// Named in full: root's crontab, with the usual PATH of /usr/local/bin,
// /usr/bin and /bin, finds no runuser of its own.
constexpr const char* kRunUserCommand = "/usr/sbin/runuser";

// The board folder as the suggested command must name it: the run may have
// been started elsewhere with the folder on its command line. Quoted for the
// shell unless it holds only characters no shell treats specially.
std::string boardFolderWord() {
  std::string folder = workingFolder();
  if (folder.empty()) return "FOLDER";
  bool plain = true;
  for (unsigned char c : folder) {
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' || c == '-' ||
                c == '+' || c == ',';
    if (!safe) plain = false;
  }
  if (plain) return printablePath(folder);
  std::string quoted = "'";
  for (char c : folder) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return printablePath(quoted + "'");
}

}  // namespace

std::string stopMessage(const RunStopped& stop) {
  if (!stop.rootRunRefused) return stop.message;
  const std::string command = " -- quenlark " + boardFolderWord();
  const std::string& user = stop.steeringUser;
  if (user.empty()) {
    return stop.message +
           "; run Quenlark from the board user's own crontab, or as that user: " +
           kRunUserCommand + " -u USER" + command;
  }
  return stop.message + "; run Quenlark from that user's own crontab, or as that user: " +
         kRunUserCommand + " -u " + user + command;
}

int stopRun(StatusScreen& screen, const RunStopped& stop, StopReportPlaces places) {
  bool isBreak = stop.kind != RunStopped::Kind::kFailure;
  const std::string message = stopMessage(stop);
  if (isBreak) {
    // A job in the background may not touch the terminal's input.
    if (places.keyboard) discardTypedKeys();
    screen.writeText(message);
    // In a log file the report is a line of its own, so the next run's
    // transcript, appended after it, starts on a line of its own too.
    if (!screen.isTerminal() && !places.waitForKey) screen.endLine();
  } else {
    screen.endLine();
    screen.writeText(message);
    screen.endLine();
  }
  screen.flush();
  if (!isBreak && places.errorStream) writeErrorLine("quenlark: " + message);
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
