// The root rule on Windows: there is no root account whose run another user
// could steer through the board's files, so nothing is refused.
#include "platform/root_guard.h"

namespace quenlark {

void refuseSteeredRootRun(const std::vector<std::string>&,
                          const std::vector<std::string>&) {}

}  // namespace quenlark
