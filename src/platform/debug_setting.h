// Settings for debugging and measuring, read from the environment: never
// needed to run a board, and documented only beside the benchmarks.
#pragma once

#include <string>

namespace quenlark {

// The value of the environment variable `name`, or "" when it is not set.
std::string debugSetting(const char* name);

}  // namespace quenlark
