// The one exception that ends a run early: a failed file operation, a line
// the reader cannot hold, or the break key. Only the run's driver catches it.
#pragma once

#include <string>
#include <utility>

namespace quenlark {

struct RunStopped {
  enum class Kind { kFailure, kBreak };

  // A failure with its full message, e.g. "File not found (reading doors.cfg)".
  static RunStopped failure(std::string message) {
    return RunStopped{Kind::kFailure, std::move(message)};
  }
  static RunStopped breakKey() { return RunStopped{Kind::kBreak, "*Break*"}; }

  Kind kind;
  std::string message;
};

}  // namespace quenlark
