// The rule that a bulletin never overwrites a file the run reads.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quenlark {

// Stops the run with "Bulletin would overwrite an input file" when `path`
// names one of the files in `inputs` (by device and inode, so through any
// link or spelling).
void refuseBulletinOverInput(const std::string& path,
                             const std::vector<FileIdentity>& inputs);

}  // namespace quenlark
