// The one exception that ends a run early: a failed file operation, a line
// the reader cannot hold, the break key, or a request to end the run. Only
// the run's driver catches it.
#pragma once

#include <string>
#include <utility>

namespace quenlark {

struct RunStopped {
  enum class Kind { kFailure, kBreak, kTerminate };

  // A failure with its full message, e.g. "File not found (reading doors.cfg)".
  static RunStopped failure(std::string message) {
    return RunStopped{Kind::kFailure, std::move(message)};
  }
  static RunStopped breakKey() { return RunStopped{Kind::kBreak, "*Break*"}; }
  // SIGTERM: reported and cleaned up as the break key is.
  static RunStopped terminated() { return RunStopped{Kind::kTerminate, "*Terminated*"}; }
  static RunStopped outOfMemory() { return RunStopped{Kind::kFailure, "Out of memory"}; }

  Kind kind;
  std::string message;
};

}  // namespace quenlark
