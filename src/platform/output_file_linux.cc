// POSIX bulletins put in place whole. A bulletin is replaced by a new file
// renamed over it only when the new file can keep all the old one has;
// otherwise the old file is rewritten. A new file is made unnamed
// (O_TMPFILE) and named only when complete, so nothing half-made is ever
// seen, even after SIGKILL or a power cut.
// Linux: O_TMPFILE, linkat through /proc/self/fd, fallocate and getrandom.
// A BSD or macOS port makes the new file under a random name (openat with
// O_EXCL), reserves room with posix_fallocate or not at all, and takes
// arc4random_buf for the name.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/bulletin_room.h"
#include "platform/file_identity_linux.h"
#include "platform/file_messages.h"
#include "platform/file_system.h"
#include "platform/file_system_posix.h"
#include "platform/held_signals.h"
#include "platform/keyboard.h"
#include "platform/path_walk_linux.h"
#include "platform/root_guard_linux.h"
#include "platform/run_stopped.h"

namespace quenlark {

namespace {

constexpr FileOperation kOpen = FileOperation::kOpenForWriting;
constexpr FileOperation kWrite = FileOperation::kWrite;
constexpr const char kTemporaryPrefix[] = ".quenlark-";

// A new file in a bulletin's folder: unnamed (`name` empty) or named.
struct NewFile {
  int descriptor = -1;
  std::string name;
  // A named one: the signals that would end the run at once are held from
  // its making until it is renamed or removed.
  bool holdsSignals = false;
};

// An unnamed file is linked in through its /proc/self/fd entry (linkat with
// AT_EMPTY_PATH is for privileged callers only), so it is used only where
// that entry is there.
std::string unnamedPath(int descriptor) {
  char path[32];
  snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
  return path;
}

std::string randomTemporaryName() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != sizeof bytes) {
    unsigned long seed = static_cast<unsigned long>(time(nullptr)) ^
                         static_cast<unsigned long>(getpid()) << 16 ^
                         reinterpret_cast<unsigned long>(&bytes);
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(seed >>= 5);
  }
  std::string name = kTemporaryPrefix;
  for (unsigned char byte : bytes) name.push_back(kLetters[byte % (sizeof kLetters - 1)]);
  return name;
}

// Gives the unnamed file `descriptor` a fresh temporary name in `folder`.
// Returns 0 or the errno.
int linkTemporary(int folder, int descriptor, std::string& name) {
  std::string unnamed = unnamedPath(descriptor);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = randomTemporaryName();
    if (linkat(AT_FDCWD, unnamed.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return 0;
    }
    if (errno != EEXIST) break;
  }
  int error = errno;
  name.clear();
  return error;
}

// A new file under a fresh temporary name in `folder`, where no unnamed
// file can be made. Returns its descriptor, or -1 with errno set.
int createTemporary(int folder, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = randomTemporaryName();
    int made = openOrBreak(folder, name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (made >= 0) return made;
    if (errno != EEXIST) break;
  }
  int error = errno;
  name.clear();
  errno = error;
  return -1;
}

// A new file in `folder` with `mode` before the umask and any default ACL.
// Returns it, or one with descriptor -1 and errno set. It is locked
// (flock) for as long as it is open, so a later run can tell a temporary
// name of this run's from one a killed run left.
NewFile createNewFile(int folder, mode_t mode) {
  NewFile made;
  made.descriptor = openOrBreak(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (made.descriptor >= 0) {
    if (access(unnamedPath(made.descriptor).c_str(), F_OK) == 0) {
      flock(made.descriptor, LOCK_EX | LOCK_NB);
      return made;
    }
    close(made.descriptor);
    made.descriptor = -1;
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return made;  // a real failure; the others: no O_TMPFILE (EISDIR: older kernels)
  }
  // Held from before the name exists: a SIGQUIT or SIGALRM just after the
  // open would leave it behind.
  holdSignals(SignalHold::kAllButBreak);
  made.descriptor = createTemporary(folder, mode, made.name);
  if (made.descriptor < 0) {
    int error = errno;
    releaseSignals(SignalHold::kAllButBreak);
    errno = error;
    return made;
  }
  made.holdsSignals = true;
  flock(made.descriptor, LOCK_EX | LOCK_NB);
  return made;
}

// When this run began: a temporary file older than that is no new file of
// a run still going, unless one holds its lock.
const struct timespec kRunStart = [] {
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

bool olderThanTheRun(const struct stat& info) {
  return info.st_mtim.tv_sec < kRunStart.tv_sec ||
         (info.st_mtim.tv_sec == kRunStart.tv_sec &&
          info.st_mtim.tv_nsec < kRunStart.tv_nsec);
}

// Whether only root may add or remove names in the open folder `listing`:
// every name in it was made by a run as root, whoever owns the file now (a
// new file takes the owner of the bulletin it replaces).
bool onlyRootWrites(int listing) {
  struct stat info;
  if (fstat(listing, &info) != 0 || info.st_uid != 0) return false;
  return otherWriter(info.st_uid, info.st_gid, info.st_mode, accessListOf(listing))
             .kind == OtherWriter::Kind::kNone;
}

// Removes the `.quenlark-*` files in `folder` that a run left behind (killed
// by a signal no program can catch, or a power cut): regular files older
// than this run that no open file holds locked, and that this user owns or
// that lie in a folder only root may write. Nothing else is touched, and a
// folder that cannot be listed is left as it is.
void removeLeftTemporaries(int folder) {
  int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  const bool anyOwner = geteuid() == 0 && onlyRootWrites(listing);
  DIR* entries = fdopendir(listing);
  if (entries == nullptr) {
    close(listing);
    return;
  }
  constexpr size_t kPrefixLength = sizeof kTemporaryPrefix - 1;
  while (const struct dirent* entry = readdir(entries)) {
    std::string_view name = entry->d_name;
    if (name.size() != kPrefixLength + 6 ||
        name.substr(0, kPrefixLength) != kTemporaryPrefix) {
      continue;
    }
    int candidate = openat(listing, entry->d_name,
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (candidate < 0) continue;
    struct stat info;
    if (fstat(candidate, &info) == 0 && S_ISREG(info.st_mode) &&
        (anyOwner || info.st_uid == geteuid()) && olderThanTheRun(info) &&
        flock(candidate, LOCK_EX | LOCK_NB) == 0) {
      unlinkat(listing, entry->d_name, 0);
    }
    close(candidate);
  }
  closedir(entries);
}

// Whether names in `folder` can only be added (chattr +a): a temporary
// name there could never be removed, nor renamed over the bulletin.
bool appendOnlyFolder(int folder) {
  int opened = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return false;
  int flags = 0;
  bool appendOnly =
      ioctl(opened, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
  close(opened);
  return appendOnly;
}

void dropNewFile(NewFile& made, int folder) {
  if (made.descriptor >= 0) close(made.descriptor);
  if (!made.name.empty()) unlinkat(folder, made.name.c_str(), 0);
  if (made.holdsSignals) releaseSignals(SignalHold::kAllButBreak);
  made = NewFile{};
}

// A new file to take the place of `name`, carrying its identity; or none
// when a rename would lose something of the old file.
NewFile replacementFor(int folder, const std::string& name, const struct stat& info) {
  NewFile made;
  if (info.st_nlink != 1) return made;  // the other links would keep the old bytes
  if (faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) return made;
  if (appendOnlyFolder(folder)) return made;
  int original = openOrBreak(folder, name.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (original < 0) return made;  // its attributes cannot be read, so not kept
  struct stat now;
  if (fstat(original, &now) == 0 && now.st_dev == info.st_dev &&
      now.st_ino == info.st_ino) {
    made = createNewFile(folder, 0600);
    if (made.descriptor >= 0 && !carryIdentity(original, now, made.descriptor)) {
      dropNewFile(made, folder);
    }
  }
  close(original);
  return made;
}

// 0 when the file size limit lets a file grow to `size` bytes, else EFBIG.
int sizeAllowed(size_t size) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur) {
    return EFBIG;
  }
  return 0;
}

// What fstat and SEEK_HOLE tell of the open old file. The look for a hole
// moves the file's offset: back to the start, where the write goes.
OldFileBlocks oldFileBlocks(int descriptor, const std::string& path) {
  struct stat info;
  if (fstat(descriptor, &info) != 0) failWith(errno, kWrite, path);
  OldFileBlocks old;
  old.size = static_cast<std::uint64_t>(info.st_size);
  old.allocatedBytes =
      info.st_blocks > 0 ? static_cast<std::uint64_t>(info.st_blocks) * 512 : 0;
  old.blockSize = static_cast<std::uint64_t>(info.st_blksize > 0 ? info.st_blksize : 512);
  off_t hole = lseek(descriptor, 0, SEEK_HOLE);
  if (hole >= 0) old.firstHole = static_cast<std::uint64_t>(hole);
  if (lseek(descriptor, 0, SEEK_SET) != 0) failWith(errno, kWrite, path);
  return old;
}

// Whether the file system of the open file `descriptor` reserves room
// (fallocate): on the ext4 driver, only a file with extents (not one of an
// ext2 or ext3 file system); tmpfs, XFS and Btrfs do. Of others (NFS,
// FUSE, SMB) it cannot be told without trying.
std::optional<bool> reservesRoom(int descriptor) {
  struct statfs info;
  if (fstatfs(descriptor, &info) != 0) return std::nullopt;
  switch (info.f_type) {
    case EXT4_SUPER_MAGIC: {
      int flags = 0;
      if (ioctl(descriptor, FS_IOC_GETFLAGS, &flags) != 0) return std::nullopt;
      return (flags & FS_EXTENT_FL) != 0;
    }
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
      return true;
    default:
      return std::nullopt;
  }
}

// fallocate's answer that the file system reserves nothing (ext2, NFSv3,
// some FUSE and SMB mounts), rather than that the room is not there.
bool reservesNothing(int error) {
  return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == ENODEV;
}

// ftruncate(2), started again when a signal cuts it short.
int truncateTo(int descriptor, std::uint64_t size) {
  while (ftruncate(descriptor, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

[[noreturn]] void failNoReserve(const std::string& path, const OldFileBlocks& old,
                                std::uint64_t size) {
  throw RunStopped::failure(describeFileFailure("Path/File access error", kWrite, path) +
                            ": " + noRoomReason(old, size));
}

// Room for the whole bulletin `bytes` before any byte of the old one
// changes, so a full disk leaves it as it was. Only a reservation that
// succeeds counts. Where the file system reserves nothing, new bytes that
// do not fit in the old file's blocks are written past its old end first,
// which takes their blocks; a full disk then cuts the file back to its old
// size. `grownFrom` is that size while the file is longer than it was.
void makeRoom(int descriptor, const std::string& bytes, const std::string& path,
              std::int64_t& grownFrom, bool breakable) {
  const std::uint64_t size = bytes.size();
  if (size == 0) return;
  int error = 0;
  do {
    error = fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0
                ? 0
                : errno;
  } while (error == EINTR);
  if (error == 0) return;
  if (!reservesNothing(error)) failWith(error, kWrite, path);
  const OldFileBlocks old = oldFileBlocks(descriptor, path);
  switch (roomWithoutReserve(old, size)) {
    case RoomWithoutReserve::kFits:
      return;
    case RoomWithoutReserve::kCannot:
      failNoReserve(path, old, size);
    case RoomWithoutReserve::kGrow:
      break;
  }
  grownFrom = static_cast<std::int64_t>(old.size);
  std::uint64_t at = old.size;
  while (at < size) {
    ssize_t put = pwrite(descriptor, bytes.data() + at, static_cast<size_t>(size - at),
                         static_cast<off_t>(at));
    if (put < 0 && errno == EINTR) {
      if (breakable) checkBreakKey();
      continue;
    }
    if (put <= 0) {
      // A disk that stores nothing more is full; the old bytes are untouched.
      error = put < 0 ? errno : ENOSPC;
      if (truncateTo(descriptor, old.size) == 0) grownFrom = -1;
      failWith(error, kWrite, path);
    }
    at += static_cast<std::uint64_t>(put);
  }
}

// Whether a refused link or rename leaves rewriting in place to try: the
// name is a mount point (EBUSY, a bind-mounted bulletin) or on another
// mount than the new file (EXDEV).
bool rewritingInPlaceMayWork(int error) { return error == EBUSY || error == EXDEV; }

// A link that failed for want of room is a full disk, the new bytes all
// written by then; a name that appeared meanwhile is someone else's file.
[[noreturn]] void failNaming(int error, const std::string& path) {
  if (error == ENOSPC || error == EDQUOT) failWith(error, kWrite, path);
  failWith(error == EEXIST ? EACCES : error, kOpen, path);
}

// Renames `temporary` to `target` in `folder`; a new bulletin never takes
// the place of a name that appeared meanwhile (someone else's file or
// link). Returns 0 or -1 with errno set.
int renameNewName(int folder, const std::string& temporary, const std::string& target,
                  bool replacing) {
  if (replacing) return renameat(folder, temporary.c_str(), folder, target.c_str());
  if (renameat2(folder, temporary.c_str(), folder, target.c_str(), RENAME_NOREPLACE) ==
      0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // No such rename here: a second name, which fails on a name that is
  // there, and the temporary one removed.
  if (linkat(folder, temporary.c_str(), folder, target.c_str(), 0) != 0) return -1;
  unlinkat(folder, temporary.c_str(), 0);
  return 0;
}

// Gives the complete new file `descriptor` the name `target` in `folder`:
// linked in when the bulletin is new, renamed over the old one when
// `replacing`. A named new file (`temporary`) is renamed; its name is
// cleared once it is gone. Returns false, with nothing named, where only
// rewriting in place can put the bytes there.
bool nameNewFile(int descriptor, bool replacing, int folder, const std::string& target,
                 std::string& temporary, const std::string& path) {
  HeldSignals held;
  if (temporary.empty() && !replacing) {
    // Not over a file that appeared meanwhile: that one is someone's.
    if (linkat(AT_FDCWD, unnamedPath(descriptor).c_str(), folder, target.c_str(),
               AT_SYMLINK_FOLLOW) != 0) {
      int error = errno;
      if (rewritingInPlaceMayWork(error)) return false;
      failNaming(error, path);
    }
    return true;
  }
  // rename(2) replaces a name at once; an unnamed file needs a name first.
  if (temporary.empty()) {
    if (int error = linkTemporary(folder, descriptor, temporary)) {
      if (rewritingInPlaceMayWork(error)) return false;
      failNaming(error, path);
    }
  }
  if (renameNewName(folder, temporary, target, replacing) != 0) {
    int error = errno;
    if (rewritingInPlaceMayWork(error)) {
      unlinkat(folder, temporary.c_str(), 0);
      temporary.clear();
      return false;
    }
    if (error == EEXIST) failNaming(error, path);
    failWith(error, kWrite, path);
  }
  temporary.clear();
  return true;
}

[[noreturn]] void refuseBulletin(const std::string& path, std::string_view why) {
  throw RunStopped::failure(describeFileFailure("Path/File access error", kOpen, path) +
                            ": " + std::string(why));
}

// With `breakable`, a sync a signal cuts short looks for the break key
// before it starts again.
void syncOrFail(int descriptor, const std::string& path, bool breakable) {
  while (fsync(descriptor) != 0) {
    // EINVAL: a file system that cannot sync at all. Not a bad name (the
    // table's EINVAL row, for names): the nearest row is a device's own
    // failure, as the bytes cannot be made to last.
    if (errno == EINVAL) failWith(EIO, kWrite, path);
    if (errno != EINTR) failWith(errno, kWrite, path);
    if (breakable) checkBreakKey();
  }
}

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      targetPath_(std::move(other.targetPath_)),
      temporaryPath_(std::exchange(other.temporaryPath_, std::string())),
      buffer_(std::move(other.buffer_)),
      placement_(other.placement_),
      prepared_(other.prepared_),
      folder_(std::exchange(other.folder_, -1)),
      keptMode_(other.keptMode_),
      grownFrom_(std::exchange(other.grownFrom_, -1)),
      holdsSignals_(std::exchange(other.holdsSignals_, false)),
      judged_(other.judged_) {}

OutputFile::~OutputFile() { discard(); }

namespace {

// The first steps of opening a bulletin, shared with the forecast: the path
// walked to its folder, and the root rule for what was met on the way.
void walkBulletinPath(const std::string& path, WalkedPath& walked) {
  checkPathGiven(path, kOpen);
  checkBreakKey();
  if (int error = walkPath(path, walked, geteuid() == 0)) {
    if (error == ELOOP) {
      throw RunStopped::failure(describeFileFailure("Bad file name", kOpen, path) +
                                ": its symbolic links form a loop");
    }
    failWith(error, kOpen, path);
  }
  refuseSteeredBulletin(walked, path);
}

// What an existing bulletin must allow before it is written.
void vetExistingBulletin(const WalkedPath& walked, const std::string& path) {
  const struct stat& info = walked.info;
  if (S_ISDIR(info.st_mode)) failWith(EISDIR, kOpen, path);
  if (S_ISSOCK(info.st_mode)) refuseBulletin(path, "a socket, not a file");
  // Another user who may add names to the folder may have made this second
  // name for a file of the run's user that the run would then rewrite.
  if (S_ISREG(info.st_mode) && info.st_nlink > 1 && folderOpenToOthers(walked)) {
    refuseBulletin(path, "a second hard link, in a folder others may write");
  }
  // A file nobody may write is read-only, to root as well.
  if ((info.st_mode & 0222) == 0) failWith(EACCES, kOpen, path);
  // Asked, not tried: opening the old bulletin for writing would tell a
  // watcher that it had been written.
  if (faccessat(walked.folder, walked.name.c_str(), W_OK, AT_EACCESS) != 0) {
    failWith(errno, kOpen, path);
  }
}

}  // namespace

OutputFile OutputFile::open(const std::string& path) {
  WalkedPath walked;
  walkBulletinPath(path, walked);

  OutputFile file(-1, path, walked.name, "");
  removeLeftTemporaries(walked.folder);
  if (!walked.exists) {
    // As any new file: the umask and the folder's default ACL decide its mode.
    NewFile made = createNewFile(walked.folder, 0666);
    if (made.descriptor < 0) failWith(errno == EEXIST ? EACCES : errno, kOpen, path);
    file.descriptor_ = made.descriptor;
    file.temporaryPath_ = std::move(made.name);
    file.holdsSignals_ = made.holdsSignals;
    file.placement_ = Placement::kNewFile;
    file.folder_ = walked.releaseFolder();
    return file;
  }

  const struct stat& info = walked.info;
  vetExistingBulletin(walked, path);
  if (!S_ISREG(info.st_mode)) {
    // A device or a FIFO is written as it stands (a FIFO waits for a reader).
    file.descriptor_ = openOrBreak(walked.folder, walked.name.c_str(),
                                   O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (file.descriptor_ < 0) failWith(errno, kOpen, path);
    // Written only if it is still the one judged.
    struct stat now;
    if (fstat(file.descriptor_, &now) != 0 || now.st_dev != info.st_dev ||
        now.st_ino != info.st_ino) {
      refuseBulletin(path, "another file took its name while it was opened; run again");
    }
    file.placement_ = Placement::kStream;
    return file;
  }
  NewFile made = replacementFor(walked.folder, walked.name, info);
  file.placement_ = made.descriptor >= 0 ? Placement::kReplace : Placement::kInPlace;
  file.keptMode_ = static_cast<int>(info.st_mode & 07777);
  file.judged_ = FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                              static_cast<std::uint64_t>(info.st_ino)};
  file.descriptor_ = made.descriptor;
  file.temporaryPath_ = std::move(made.name);
  file.holdsSignals_ = made.holdsSignals;
  file.folder_ = walked.releaseFolder();
  return file;
}

OutputForecast forecastOutputFile(const std::string& path) {
  OutputForecast forecast;
  try {
    WalkedPath walked;
    walkBulletinPath(path, walked);
    if (!walked.exists) {
      // The new file the run would make there.
      if (faccessat(walked.folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        failWith(errno, kOpen, path);
      }
      return forecast;
    }
    vetExistingBulletin(walked, path);
    forecast.stream = !S_ISREG(walked.info.st_mode);
    // What keeps replacementFor() from making a new file to rename over it.
    const struct stat& info = walked.info;
    bool owned = geteuid() == 0 || info.st_uid == geteuid();
    forecast.inPlace =
        !forecast.stream &&
        (info.st_nlink != 1 || !owned ||
         faccessat(walked.folder, ".", W_OK | X_OK, AT_EACCESS) != 0 ||
         faccessat(walked.folder, walked.name.c_str(), R_OK, AT_EACCESS) != 0);
    if (forecast.inPlace) {
      int old = openat(walked.folder, walked.name.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (old >= 0) {
        try {
          forecast.oldBlocks = oldFileBlocks(old, path);
          forecast.reservesRoom = reservesRoom(old);
        } catch (const RunStopped&) {
          // Its blocks cannot be told: nothing is foretold of them.
        }
        close(old);
      }
    }
  } catch (const RunStopped& stop) {
    forecast.failure = stop;
  }
  return forecast;
}

// With `breakable`, the break key cuts a write blocked on a FIFO or a slow
// device short rather than failing it; a write that puts a bulletin in
// place goes on to its end.
void OutputFile::flush(bool breakable) {
  const char* next = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0) {
    // A FIFO or a device may keep a write waiting.
    if (placement_ == Placement::kStream) {
      waitReadyOrBreak(descriptor_, POLLOUT, kWrite, path_);
    }
    ssize_t put = ::write(descriptor_, next, left);
    if (put < 0) {
      if (errno == EINTR) {
        if (breakable) checkBreakKey();
        continue;
      }
      failWith(errno, kWrite, path_);
    }
    // A disk that stores nothing more is full.
    if (put == 0) failWith(ENOSPC, kWrite, path_);
    next += put;
    left -= static_cast<size_t>(put);
    if (left > 0 && breakable) checkBreakKey();
  }
}

// The old file itself (or, where no new file could be named, the bulletin
// made under its own name), opened for writing only now that every byte is
// ready, and room made for the new bytes; nothing of the old ones changes.
// Without `breakable` (the bulletin already being put in place), the break
// key is left for later.
void OutputFile::prepareInPlace(bool breakable) {
  const bool create = placement_ == Placement::kNewFile;
  placement_ = Placement::kInPlace;
  if (int error = sizeAllowed(buffer_.size())) failWith(error, kWrite, path_);
  int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (create) flags |= O_CREAT | O_EXCL;
  if (breakable) {
    descriptor_ = openOrBreak(folder_, targetPath_.c_str(), flags, 0666);
  } else {
    do {
      descriptor_ = openat(folder_, targetPath_.c_str(), flags, 0666);
    } while (descriptor_ < 0 && errno == EINTR);
  }
  if (descriptor_ < 0) failWith(errno == EEXIST ? EACCES : errno, kOpen, path_);
  // The name may have been given to another file since the walk judged it.
  struct stat now;
  if (!create && judged_ &&
      (fstat(descriptor_, &now) != 0 ||
       FileIdentity{static_cast<std::uint64_t>(now.st_dev),
                    static_cast<std::uint64_t>(now.st_ino)} != *judged_)) {
    refuseBulletin(path_, "another file took its name while it was opened; run again");
  }
  makeRoom(descriptor_, buffer_, path_, grownFrom_, breakable);
}

// One write over the old bytes, one cut of the old tail, one sync.
void OutputFile::rewriteInPlace() {
  flush(false);
  grownFrom_ = -1;
  if (int error = truncateTo(descriptor_, buffer_.size())) failWith(error, kWrite, path_);
  syncOrFail(descriptor_, path_, false);
  int descriptor = std::exchange(descriptor_, -1);
  if (::close(descriptor) != 0 && errno != EINTR) failWith(errno, kWrite, path_);
}

void OutputFile::prepare() {
  if (prepared_) return;
  switch (placement_) {
    case Placement::kStream:
      // A device or a FIFO takes the bytes as they come: now.
      flush(true);
      break;
    case Placement::kInPlace:
      prepareInPlace(true);
      break;
    case Placement::kNewFile:
    case Placement::kReplace:
      flush(true);
      if (placement_ == Placement::kReplace &&
          fchmod(descriptor_, static_cast<mode_t>(keptMode_)) != 0) {
        failWith(errno, kWrite, path_);
      }
      syncOrFail(descriptor_, path_, true);
      break;
  }
  prepared_ = true;
}

void OutputFile::commit() {
  prepare();
  if (placement_ == Placement::kInPlace) {
    rewriteInPlace();
    discard();
    return;
  }
  bool newFile = placement_ == Placement::kNewFile || placement_ == Placement::kReplace;
  if (newFile) {
    bool replacing = placement_ == Placement::kReplace;
    if (!nameNewFile(descriptor_, replacing, folder_, targetPath_, temporaryPath_,
                     path_)) {
      // The name cannot be given (a bind-mounted bulletin, another mount):
      // the same bytes are written over the old ones instead.
      ::close(std::exchange(descriptor_, -1));
      prepareInPlace(false);
      rewriteInPlace();
      discard();
      return;
    }
  }
  int descriptor = std::exchange(descriptor_, -1);
  if (::close(descriptor) != 0 && errno != EINTR) failWith(errno, kWrite, path_);
  if (newFile) {
    // Make the new name last through a power cut too.
    int folder = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      fsync(folder);
      ::close(folder);
    }
  }
  discard();
}

bool OutputFile::sameTarget(const OutputFile& other) const {
  if (folder_ < 0 || other.folder_ < 0 || targetPath_ != other.targetPath_) return false;
  struct stat mine, theirs;
  return fstat(folder_, &mine) == 0 && fstat(other.folder_, &theirs) == 0 &&
         mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

void OutputFile::discard() noexcept {
  // New bytes written past the old end, the bulletin not put in place: the
  // old file as it was.
  if (grownFrom_ >= 0 && descriptor_ >= 0) {
    truncateTo(descriptor_, static_cast<std::uint64_t>(grownFrom_));
    fsync(descriptor_);
  }
  grownFrom_ = -1;
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!temporaryPath_.empty()) unlinkat(folder_, temporaryPath_.c_str(), 0);
  temporaryPath_.clear();
  if (holdsSignals_) releaseSignals(SignalHold::kAllButBreak);
  holdsSignals_ = false;
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

}  // namespace quenlark
