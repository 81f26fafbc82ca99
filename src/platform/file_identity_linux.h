// What a bulletin keeps when a new file takes its place: owner and group,
// extended attributes (its ACL among them), mode and inode flags, copied to
// the new file.
#pragma once

#include <sys/stat.h>

namespace quenlark {

// Gives the new file `copy` the owner, group, extended attributes, mode and
// inode flags (chattr) of the open file `original` (whose status is
// `info`). Returns false when any
// of them cannot be carried over (not allowed to this user, or not kept by
// this file system): then only rewriting the old file keeps them.
bool carryIdentity(int original, const struct stat& info, int copy);

}  // namespace quenlark
