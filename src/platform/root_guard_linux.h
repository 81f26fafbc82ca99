// The parts of the root rule that the bulletin writer applies again when it
// opens a bulletin, and the judgement of one file's rights, kept pure.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/path_walk_linux.h"

namespace quenlark {

// Who besides root (and `self`, the run's own user) may change a file: its
// owner, a user or group that its mode or ACL (`accessList`, the raw
// system.posix_acl_access value) lets write, or every user. A group of id 0
// is root's own and does not count.
struct OtherWriter {
  enum class Kind { kNone, kUser, kGroup, kEveryone };
  Kind kind = Kind::kNone;
  unsigned id = 0;
  bool operator==(const OtherWriter&) const = default;
};

OtherWriter otherWriter(uid_t owner, gid_t group, mode_t mode,
                        std::string_view accessList, uid_t self = 0);

// Whether a user besides root and the run's own may add or remove names in
// the folder that holds the walked file (sticky or not).
bool folderOpenToOthers(const WalkedPath& walked);

// As root: throws RunStopped when another user could steer the walk that
// reached a bulletin (`what` names it in the message). Nothing otherwise.
void refuseSteeredBulletin(const WalkedPath& walked, const std::string& what);

}  // namespace quenlark
