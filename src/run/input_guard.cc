// The rule that a bulletin never overwrites a file the run reads.
#include "run/input_guard.h"

#include <algorithm>

#include "platform/file_messages.h"
#include "platform/run_stopped.h"

namespace quenlark {

void refuseBulletinOverInput(const std::string& path,
                             const std::vector<FileIdentity>& inputs) {
  std::optional<FileIdentity> identity = identifyFile(path);
  if (identity && std::find(inputs.begin(), inputs.end(), *identity) != inputs.end()) {
    throw RunStopped::failure(describeFileFailure(
        "Bulletin would overwrite an input file", FileOperation::kOpenForWriting, path));
  }
}

}  // namespace quenlark
