// The one exception that ends a run early: a failed file operation, a line
// the reader cannot hold, the break key, or a request to end the run. Only
// the run's driver catches it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace quenlark {

inline constexpr std::string_view kOutOfMemoryMessage = "Out of memory";

struct RunStopped {
  enum class Kind { kFailure, kBreak, kTerminate };

  // A failure with its full message, e.g. "File not found (reading doors.cfg)".
  static RunStopped failure(std::string message) {
    return RunStopped{Kind::kFailure, std::move(message), false, {}};
  }
  static RunStopped breakKey() { return RunStopped{Kind::kBreak, "*Break*", false, {}}; }
  // SIGTERM: reported and cleaned up as the break key is.
  static RunStopped terminated() {
    return RunStopped{Kind::kTerminate, "*Terminated*", false, {}};
  }
  static RunStopped outOfMemory() {
    return RunStopped{Kind::kFailure, std::string(kOutOfMemoryMessage), false, {}};
  }
  // A run as root refused because another user could steer it: `message`
  // says who and what; `steeringUser` names that user when it is one user
  // (empty for a group or every user). What to do instead is worded where
  // the message is shown.
  static RunStopped refusedAsRoot(std::string message, std::string steeringUser) {
    return RunStopped{Kind::kFailure, std::move(message), true, std::move(steeringUser)};
  }

  Kind kind;
  std::string message;
  bool rootRunRefused = false;
  std::string steeringUser;
};

}  // namespace quenlark
