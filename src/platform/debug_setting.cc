// Reading a debug setting from the environment.
#include "platform/debug_setting.h"

#include <cstdlib>

namespace quenlark {

std::string debugSetting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace quenlark
