// The root rule on Linux: who may change each setting file, each folder and
// each link on the run's paths, from owners, modes and ACLs.
// Linux: the ACL in the kernel's attribute form (version 2, little-endian
// entries), and the walk of path_walk_linux. A BSD or macOS port reads the
// ACL with acl_get_fd and walks with its own path walk.
#include "platform/root_guard_linux.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/file_messages.h"
#include "platform/root_guard.h"
#include "platform/run_stopped.h"

namespace quenlark {

namespace {

// The ACL entry tags (the owner's own entry needs none) and the write bit of the kernel's
// xattr form.
constexpr std::uint16_t kAclUser = 0x02;
constexpr std::uint16_t kAclGroupObject = 0x04;
constexpr std::uint16_t kAclGroup = 0x08;
constexpr std::uint16_t kAclMask = 0x10;
constexpr std::uint16_t kAclOther = 0x20;
constexpr std::uint16_t kAclWrite = 0x02;
constexpr size_t kAclHeaderSize = 4;
constexpr size_t kAclEntrySize = 8;

struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id;
};

// The xattr form is little-endian whatever the machine.
std::uint32_t littleEndian(std::string_view bytes, size_t at, size_t size) {
  std::uint32_t value = 0;
  for (size_t i = size; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

AclEntry aclEntry(std::string_view list, size_t index) {
  size_t at = kAclHeaderSize + index * kAclEntrySize;
  return AclEntry{static_cast<std::uint16_t>(littleEndian(list, at, 2)),
                  static_cast<std::uint16_t>(littleEndian(list, at + 2, 2)),
                  littleEndian(list, at + 4, 4)};
}

OtherWriter writerFromAccessList(gid_t group, std::string_view list, uid_t self) {
  if (list.size() < kAclHeaderSize ||
      (list.size() - kAclHeaderSize) % kAclEntrySize != 0 ||
      littleEndian(list, 0, 4) != 2) {
    return {OtherWriter::Kind::kEveryone, 0};  // a list we cannot read: trust nobody
  }
  size_t count = (list.size() - kAclHeaderSize) / kAclEntrySize;
  std::uint16_t mask = 0xFFFF;
  for (size_t i = 0; i < count; ++i) {
    AclEntry entry = aclEntry(list, i);
    if (entry.tag == kAclMask) mask = entry.permissions;
  }
  OtherWriter groupWriter, everyone;
  for (size_t i = 0; i < count; ++i) {
    AclEntry entry = aclEntry(list, i);
    bool writes = (entry.permissions & kAclWrite) != 0;
    bool masked = writes && (mask & kAclWrite) != 0;
    if (entry.tag == kAclUser && masked && entry.id != 0 && entry.id != self) {
      return {OtherWriter::Kind::kUser, entry.id};
    }
    if (entry.tag == kAclGroupObject && masked && group != 0 &&
        groupWriter.kind == OtherWriter::Kind::kNone) {
      groupWriter = {OtherWriter::Kind::kGroup, static_cast<unsigned>(group)};
    }
    if (entry.tag == kAclGroup && masked && entry.id != 0 &&
        groupWriter.kind == OtherWriter::Kind::kNone) {
      groupWriter = {OtherWriter::Kind::kGroup, entry.id};
    }
    if (entry.tag == kAclOther && writes) everyone = {OtherWriter::Kind::kEveryone, 0};
  }
  return groupWriter.kind != OtherWriter::Kind::kNone ? groupWriter : everyone;
}

std::string userName(unsigned id) {
  if (const struct passwd* user = getpwuid(static_cast<uid_t>(id))) return user->pw_name;
  return "user " + std::to_string(id);
}

// Names in a sentence are quoted: "user 'nobody' may change ..." cannot be
// read as "no one may change ...".
std::string userShown(unsigned id) {
  if (const struct passwd* user = getpwuid(static_cast<uid_t>(id))) {
    return "user '" + printablePath(user->pw_name) + "'";
  }
  return "user " + std::to_string(id);
}

std::string groupShown(unsigned id) {
  if (const struct group* found = getgrgid(static_cast<gid_t>(id))) {
    return "group '" + printablePath(found->gr_name) + "'";
  }
  return "group " + std::to_string(id);
}

[[noreturn]] void refuse(OtherWriter writer, const std::string& doing) {
  std::string who;
  std::string user;
  switch (writer.kind) {
    case OtherWriter::Kind::kUser:
      who = userShown(writer.id);
      user = userName(writer.id);
      break;
    case OtherWriter::Kind::kGroup:
      who = groupShown(writer.id);
      break;
    case OtherWriter::Kind::kEveryone:
    case OtherWriter::Kind::kNone:
      who = "every user";
      break;
  }
  throw RunStopped::refusedAsRoot("Refused to run as root: " + who + " " + doing, user);
}

std::string folderShown(const PathStep& folder) {
  return folder.shown == "." ? "the board folder"
                             : "the folder " + printablePath(folder.shown);
}

// Folders and links on the way; returns whether others may write the folder
// that holds the file (allowed only because it is sticky).
bool refuseSteeredWay(const WalkedPath& walked) {
  bool openToOthers = false;
  for (const PathStep& folder : walked.folders) {
    const struct stat& info = folder.info;
    OtherWriter writer =
        otherWriter(info.st_uid, info.st_gid, info.st_mode, folder.accessList);
    openToOthers = writer.kind != OtherWriter::Kind::kNone;
    // Others may add entries to a sticky folder but not move root's away.
    if (writer.kind != OtherWriter::Kind::kNone && (info.st_mode & S_ISVTX) != 0 &&
        info.st_uid == 0) {
      continue;
    }
    if (writer.kind != OtherWriter::Kind::kNone)
      refuse(writer, "may change " + folderShown(folder));
  }
  for (const PathStep& link : walked.links) {
    if (link.info.st_uid != 0) {
      refuse({OtherWriter::Kind::kUser, static_cast<unsigned>(link.info.st_uid)},
             "owns the link " + printablePath(link.shown));
    }
  }
  return openToOthers;
}

// A file itself, from its status and its raw ACL.
void refuseSteeredFile(const struct stat& info, std::string_view list,
                       const std::string& path) {
  OtherWriter writer = otherWriter(info.st_uid, info.st_gid, info.st_mode, list);
  if (writer.kind != OtherWriter::Kind::kNone) {
    refuse(writer, "may change " + printablePath(path));
  }
}

bool sameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The file behind the O_PATH descriptor `located`, opened to read. Through
// its /proc/self/fd entry the open reaches that very file whatever its name
// leads to now; where /proc is not there, the name is opened again and must
// lead to the same file.
int reopenToRead(int located, const WalkedPath& walked) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  char entry[32];
  snprintf(entry, sizeof entry, "/proc/self/fd/%d", located);
  int descriptor = open(entry, kFlags);
  if (descriptor >= 0 || (errno != ENOENT && errno != ENOTDIR)) return descriptor;
  return openat(walked.folder, walked.name.c_str(), kFlags | O_NOFOLLOW);
}

// A second name for a file in a folder others may add names to may have
// been made there by one of them, to a file of root's they could not
// otherwise make the run read.
void refuseLinkedInput(const WalkedPath& walked, const struct stat& info,
                       const std::string& path) {
  if (info.st_nlink <= 1 || walked.folders.empty() || hardLinksProtected()) return;
  const PathStep& folder = walked.folders.back();
  OtherWriter writer = otherWriter(folder.info.st_uid, folder.info.st_gid,
                                   folder.info.st_mode, folder.accessList);
  if (writer.kind == OtherWriter::Kind::kNone) return;
  refuse(writer, "may add names to " + folderShown(folder) + ", where " +
                     printablePath(path) + " has " + std::to_string(info.st_nlink) +
                     " hard links (keep one)");
}

// The opened file judged on its descriptor. Returns false when it is not
// the file the walk found.
bool judgeOpenedInput(int descriptor, const WalkedPath& walked, const std::string& path) {
  struct stat info;
  if (fstat(descriptor, &info) != 0 || !sameFile(info, walked.info) ||
      !S_ISREG(info.st_mode)) {
    return false;
  }
  refuseSteeredFile(info, accessListOf(descriptor), path);
  refuseLinkedInput(walked, info, path);
  return true;
}

}  // namespace

bool hardLinksProtected() {
  int setting = open("/proc/sys/fs/protected_hardlinks", O_RDONLY | O_CLOEXEC);
  if (setting < 0) return false;
  char value = '0';
  bool protectedLinks = read(setting, &value, 1) == 1 && value != '0';
  close(setting);
  return protectedLinks;
}

RootInput openInputAsRoot(const std::string& path) {
  RootInput input;
  WalkedPath walked;
  input.error = walkPath(path, walked, true);
  refuseSteeredWay(walked);
  if (input.error != 0) return input;
  if (!walked.exists) {
    input.error = ENOENT;
    return input;
  }
  const struct stat& found = walked.info;
  if (S_ISDIR(found.st_mode)) {
    input.error = EISDIR;
    return input;
  }
  if (!S_ISREG(found.st_mode)) {
    // Known from the walk's look at the name itself, so never opened.
    refuseSteeredFile(found, {}, path);
    input.refusedKind = found.st_mode;
    return input;
  }
  // Located first (O_PATH opens nothing that could act), then opened to
  // read once it is known to be the regular file the walk found.
  int located =
      openat(walked.folder, walked.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (located < 0) {
    input.error = errno;
    return input;
  }
  struct stat info;
  bool same =
      fstat(located, &info) == 0 && sameFile(info, found) && S_ISREG(info.st_mode);
  int descriptor = same ? reopenToRead(located, walked) : -1;
  int error = errno;
  close(located);
  if (!same) {
    input.replaced = true;
    return input;
  }
  if (descriptor < 0) {
    input.error = error;
    return input;
  }
  try {
    input.replaced = !judgeOpenedInput(descriptor, walked, path);
  } catch (...) {
    close(descriptor);
    throw;
  }
  if (input.replaced) {
    close(descriptor);
    return input;
  }
  input.descriptor = descriptor;
  return input;
}

namespace {

// A setting file or the caller log, judged as the run will open it.
void refuseSteeredSettingFile(const std::string& path) {
  RootInput input = openInputAsRoot(path);
  if (input.descriptor >= 0) close(input.descriptor);
}

}  // namespace

OtherWriter otherWriter(uid_t owner, gid_t group, mode_t mode,
                        std::string_view accessList, uid_t self) {
  if (owner != 0 && owner != self) {
    return {OtherWriter::Kind::kUser, static_cast<unsigned>(owner)};
  }
  if (!accessList.empty()) return writerFromAccessList(group, accessList, self);
  if ((mode & S_IWGRP) != 0 && group != 0) {
    return {OtherWriter::Kind::kGroup, static_cast<unsigned>(group)};
  }
  if ((mode & S_IWOTH) != 0) return {OtherWriter::Kind::kEveryone, 0};
  return {};
}

bool folderOpenToOthers(const WalkedPath& walked) {
  if (walked.folders.empty()) return false;
  const PathStep& folder = walked.folders.back();
  std::string list = folder.accessList;
  if (list.empty()) {
    // Read now where the walk did not (a run that is not root).
    int readable = openat(walked.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0) {
      list = accessListOf(readable);
      close(readable);
    }
  }
  const struct stat& info = folder.info;
  return otherWriter(info.st_uid, info.st_gid, info.st_mode, list, geteuid()).kind !=
         OtherWriter::Kind::kNone;
}

void refuseSteeredBulletin(const WalkedPath& walked, const std::string& what) {
  if (geteuid() != 0) return;
  bool openToOthers = refuseSteeredWay(walked);
  // In a folder others may add to, a bulletin someone else owns was put there
  // by that user, perhaps as a link to a file they could not write.
  if (openToOthers && walked.exists && walked.info.st_uid != 0) {
    refuse({OtherWriter::Kind::kUser, static_cast<unsigned>(walked.info.st_uid)},
           "owns " + printablePath(what) + " in a folder others may write");
  }
}

void refuseSteeredRootRun(const std::vector<std::string>& settingFiles,
                          const std::vector<std::string>& bulletinPaths) {
  if (geteuid() != 0) return;
  for (const std::string& file : settingFiles) refuseSteeredSettingFile(file);
  for (const std::string& path : bulletinPaths) {
    if (path.empty()) continue;
    WalkedPath walked;
    walkPath(path, walked, true);
    refuseSteeredBulletin(walked, path);
  }
}

}  // namespace quenlark
