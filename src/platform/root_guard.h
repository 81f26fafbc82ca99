// The root rule: a run as root stops before it writes anything when another
// user could steer where it writes. Any other user's run is not affected.
#pragma once

#include <string>
#include <vector>

namespace quenlark {

// As root: throws RunStopped::refusedAsRoot, naming who could steer the run
// and how, when another user owns or may change a setting file, a folder on
// a setting file's or a bulletin's path (a root-owned sticky folder such as /tmp
// excepted), or owns a symbolic link on one of those paths or a bulletin in
// a folder others may write. Paths that do not lead anywhere yet are judged
// by what they pass on the way.
void refuseSteeredRootRun(const std::vector<std::string>& settingFiles,
                          const std::vector<std::string>& bulletinPaths);

}  // namespace quenlark
