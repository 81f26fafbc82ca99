// The root rule's two steps: which of the board's paths each one judges.
#include "run/root_rule.h"

#include "config/board_files.h"
#include "platform/root_guard.h"

namespace quenlark {

void refuseSteeredSettings() {
  refuseSteeredRootRun({kConfigurationFile, kDoorFile}, {});
}

void refuseSteeredBoard(const Configuration& configuration) {
  // The log's folder is the BBS user's in a normal set-up: a root run is
  // then refused, and the suggested command runs the board as that user.
  refuseSteeredRootRun({configuration.callerLogPath},
                       {configuration.monoBulletinPath, configuration.ansiBulletinPath});
}

}  // namespace quenlark
