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

// An input a root run opened to read: the descriptor, or, where none is
// open, the errno to report (ENOENT for a file missing at the walk), the
// mode of a file the run never opens (a device, a FIFO, a socket: known
// from the walk, before any open could act on it), or `replaced` for a
// name that led to another file between the walk and the open.
struct RootInput {
  int descriptor = -1;
  int error = 0;
  mode_t refusedKind = 0;
  bool replaced = false;
};

// As root: walks `path` and judges what it meets as the root rule does,
// then opens the file through the folder the walk judged (no link followed
// on the last name; without waiting, never a controlling terminal) and
// judges the open file itself: the same device and inode as the walk
// found, who may change it (owner, mode, ACL), and a second hard link in a
// folder others may write where the system lets users link other users'
// files. Throws RunStopped::refusedAsRoot for a refusal.
RootInput openInputAsRoot(const std::string& path);

// Whether the system keeps users from hard-linking files they do not own
// (fs.protected_hardlinks). False where it cannot be read.
bool hardLinksProtected();

// As root: throws RunStopped when another user could steer the walk that
// reached a bulletin (`what` names it in the message). Nothing otherwise.
void refuseSteeredBulletin(const WalkedPath& walked, const std::string& what);

}  // namespace quenlark
