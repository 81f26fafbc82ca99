// For tests: the message of the failure that stops a run inside an action.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/run_stopped.h"

namespace quenlark {

// The message of the RunStopped that `action` throws; a test failure when it
// throws none, or stops the run for another reason than a failure.
inline std::string stopMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.kind, RunStopped::Kind::kFailure);
    return stop.message;
  }
  ADD_FAILURE() << "the run was not stopped";
  return "";
}

}  // namespace quenlark
