// Copying a file's identity to the file that replaces it, with the plain
// xattr calls (the ACL travels as system.posix_acl_access) and the inode
// flags' ioctl.
// Linux: flistxattr, fgetxattr, fsetxattr, fremovexattr. macOS's calls take
// one more (options) argument; FreeBSD has extattr_*_fd and acl_get_fd /
// acl_set_fd instead.
#include "platform/file_identity_linux.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/growing_buffer_posix.h"

namespace quenlark {

namespace {

// The attribute names of an open file, or none when they cannot be listed.
std::optional<std::vector<std::string>> attributeNames(int descriptor) {
  std::string list;
  int error = callWithGrowingBuffer(
      1024,
      [&](char* buffer, size_t size) { return flistxattr(descriptor, buffer, size); },
      list);
  if (error == ENOTSUP) return std::vector<std::string>{};
  if (error != 0) return std::nullopt;
  std::vector<std::string> names;
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) names.emplace_back(list, at, end - at);
    at = end + 1;
  }
  return names;
}

std::optional<std::string> attributeValue(int descriptor, const std::string& name) {
  std::string value;
  auto get = [&](char* buffer, size_t size) {
    return fgetxattr(descriptor, name.c_str(), buffer, size);
  };
  if (callWithGrowingBuffer(256, get, value) != 0) return std::nullopt;
  return value;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& each : names) {
    if (each == name) return true;
  }
  return false;
}

// The new file ends with exactly the old one's attributes: those it got at
// its creation (a folder's default ACL, a security label) are set or removed.
bool carryAttributes(int original, int copy) {
  auto oldNames = attributeNames(original);
  auto newNames = attributeNames(copy);
  if (!oldNames || !newNames) return false;
  for (const std::string& name : *newNames) {
    if (!contains(*oldNames, name) && fremovexattr(copy, name.c_str()) != 0) return false;
  }
  for (const std::string& name : *oldNames) {
    auto value = attributeValue(original, name);
    if (!value) return false;
    if (contains(*newNames, name) && attributeValue(copy, name) == value) continue;
    if (fsetxattr(copy, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  return true;
}

// The inode flags a file's owner (or root) may set: chattr's letters, the
// kernel's common set and those ext4 and btrfs add (+j, +C, +m, +P, +x).
// The others the file system keeps itself (extents, inline data, ...). An
// append-only or immutable file is never replaced: its rename would fail,
// and its flags would keep the temporary name from going.
constexpr int kLockingFlags = FS_APPEND_FL | FS_IMMUTABLE_FL;
constexpr int kCarriedFlags = (FS_FL_USER_MODIFIABLE | FS_JOURNAL_DATA_FL | FS_NOCOW_FL |
                               FS_NOCOMP_FL | FS_PROJINHERIT_FL | FS_DAX_FL) &
                              ~kLockingFlags;

// The new file ends with the old one's inode flags exactly, or the call
// says it cannot.
bool carryInodeFlags(int original, int copy) {
  int old = 0;
  // A file system without inode flags: none to keep.
  if (ioctl(original, FS_IOC_GETFLAGS, &old) != 0) return true;
  if ((old & kLockingFlags) != 0) return false;
  int fresh = 0;
  if (ioctl(copy, FS_IOC_GETFLAGS, &fresh) != 0) return (old & kCarriedFlags) == 0;
  if ((fresh & kCarriedFlags) == (old & kCarriedFlags)) return true;
  int wanted = (fresh & ~kCarriedFlags) | (old & kCarriedFlags);
  if (ioctl(copy, FS_IOC_SETFLAGS, &wanted) != 0) return false;
  int now = 0;
  return ioctl(copy, FS_IOC_GETFLAGS, &now) == 0 &&
         (now & kCarriedFlags) == (old & kCarriedFlags);
}

}  // namespace

bool carryIdentity(int original, const struct stat& info, int copy) {
  struct stat fresh;
  if (fstat(copy, &fresh) != 0) return false;
  // The owner first: a change of owner clears set-id bits and capabilities.
  if ((fresh.st_uid != info.st_uid || fresh.st_gid != info.st_gid) &&
      fchown(copy, info.st_uid, info.st_gid) != 0) {
    return false;
  }
  if (!carryAttributes(original, copy)) return false;
  // Then the mode, so it is the old one exactly, ACL mask included.
  if (fchmod(copy, info.st_mode & 07777) != 0) return false;
  return carryInodeFlags(original, copy);
}

}  // namespace quenlark
