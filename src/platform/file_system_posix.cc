// POSIX files: block reads; bulletins put in place whole, by rename when that
// keeps the old file's identity and by rewriting it when not; errno mapped to
// the board's messages.
// Portable POSIX but for posix_fadvise, which macOS lacks (fcntl F_RDAHEAD
// there).
#include "platform/file_system_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/break_wake_posix.h"
#include "platform/file_messages.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/keyboard.h"
#include "platform/root_guard_linux.h"
#include "platform/run_stopped.h"

namespace quenlark {

namespace {

bool parentMissing(const std::string& path) {
  struct stat info;
  std::string directory = directoryOf(path);
  if (stat(directory.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
  return !S_ISDIR(info.st_mode);
}

}  // namespace

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void waitReadyOrBreak(int descriptor, short events, FileOperation operation,
                      const std::string& path) {
  for (;;) {
    checkBreakKey();
    struct pollfd waits[2] = {{descriptor, events, 0},
                              {breakKeyWakeDescriptor(), POLLIN, 0}};
    int ready = poll(waits, waits[1].fd >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) failWith(errno, operation, path);
    if (waits[0].revents != 0) return;  // ready, or an error the call itself reports
  }
}

[[noreturn]] void failWith(int errorNumber, FileOperation operation,
                           const std::string& path, std::string_view folder) {
  bool missing = errorNumber == ENOENT && parentMissing(path);
  throw RunStopped::failure(describeFileFailure(
      fileFailureMessage(errorNumber, operation, missing), operation, path, folder));
}

int openOrBreak(int folder, const char* name, int flags, mode_t mode) {
  for (;;) {
    checkBreakKey();
    int descriptor = openat(folder, name, flags, mode);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

// ---- InputFile ----

InputFile::InputFile(int descriptor, std::string path)
    : descriptor_(descriptor), path_(std::move(path)) {}

InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      waits_(other.waits_),
      size_(other.size_),
      modified_(other.modified_),
      consumed_(other.consumed_) {}

InputFile::~InputFile() { close(); }

namespace {

// What a file that is neither a regular file nor a folder is, for the
// message that refuses it as an input.
std::string_view kindRefused(mode_t mode) {
  if (S_ISSOCK(mode)) return "a socket, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, which a run as root does not read";
  return "a device, not a file";
}

[[noreturn]] void refuseInput(mode_t mode, const std::string& path,
                              const std::string& folder) {
  throw RunStopped::failure(describeFileFailure("Path/File access error",
                                                FileOperation::kOpenForReading, path,
                                                folder) +
                            ": " + std::string(kindRefused(mode)));
}

std::uint64_t modificationTime(const struct stat& info) {
  return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
}

}  // namespace

InputFile InputFile::open(const std::string& path, bool nameFolder) {
  checkPathGiven(path, FileOperation::kOpenForReading);
  std::string folder = nameFolder ? workingFolder() : std::string();
  // As root, what is read is the file the root rule judged, opened through
  // the folders it judged; a device or a FIFO is never opened.
  if (geteuid() == 0) return openAsRoot(path, folder);
  // Non-blocking and never a controlling terminal, so the open itself can
  // neither wait (a FIFO with no writer, a modem line without carrier) nor
  // take a terminal; nothing is read before the kind of file is known.
  int descriptor =
      openOrBreak(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    int error = errno;
    struct stat info;
    // A socket cannot be opened at all (ENXIO): it is refused as what it is.
    if (error == ENXIO && stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
      refuseInput(info.st_mode, path, folder);
    }
    failWith(error, FileOperation::kOpenForReading, path, folder);
  }
  struct stat info;
  if (fstat(descriptor, &info) != 0) {
    int error = errno;
    ::close(descriptor);
    failWith(error, FileOperation::kOpenForReading, path, folder);
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(descriptor);
    failWith(EISDIR, FileOperation::kOpenForReading, path, folder);
  }
  // A regular file, or a FIFO for a run that is not root: a device could
  // give bytes for ever or act on being read, and a FIFO could hold a root
  // run for ever, so neither is read.
  bool regular = S_ISREG(info.st_mode);
  if (!regular && !(S_ISFIFO(info.st_mode) && geteuid() != 0)) {
    ::close(descriptor);
    refuseInput(info.st_mode, path, folder);
  }
  return opened(descriptor, path);
}

InputFile InputFile::openAsRoot(const std::string& path, const std::string& folder) {
  RootInput input = openInputAsRoot(path);
  if (input.refusedKind != 0) refuseInput(input.refusedKind, path, folder);
  if (input.replaced) {
    throw RunStopped::failure(
        describeFileFailure("Path/File access error", FileOperation::kOpenForReading,
                            path, folder) +
        ": another file took its name while it was opened; run again");
  }
  if (input.descriptor < 0)
    failWith(input.error, FileOperation::kOpenForReading, path, folder);
  return opened(input.descriptor, path);
}

InputFile InputFile::opened(int descriptor, const std::string& path) {
  struct stat info;
  if (fstat(descriptor, &info) != 0) {
    int error = errno;
    ::close(descriptor);
    failWith(error, FileOperation::kRead, path);
  }
  bool regular = S_ISREG(info.st_mode);
  std::optional<std::uint64_t> size;
  if (regular && info.st_size >= 0) size = static_cast<std::uint64_t>(info.st_size);
#ifdef POSIX_FADV_SEQUENTIAL
  if (regular) posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  InputFile file(descriptor, path);
  // The FIFO stays non-blocking: each read waits in poll(2), which the
  // break key ends, until its writer has written or gone.
  file.waits_ = !regular;
  file.size_ = size;
  file.modified_ = modificationTime(info);
  return file;
}

size_t InputFile::readBlock(char* buffer, size_t capacity) {
  if (waits_) waitReadyOrBreak(descriptor_, POLLIN, FileOperation::kRead, path_);
  // A regular file ends where it ended at the open: what a board appends
  // meanwhile is the next run's.
  if (size_)
    capacity = static_cast<size_t>(std::min<std::uint64_t>(capacity, *size_ - consumed_));
  if (capacity == 0) return 0;
  for (;;) {
    ssize_t got = ::read(descriptor_, buffer, capacity);
    if (got >= 0) {
      consumed_ += static_cast<std::uint64_t>(got);
      return static_cast<size_t>(got);
    }
    if (errno == EINTR) {
      checkBreakKey();
      continue;
    }
    // A FIFO whose writer has written nothing yet.
    if (waits_ && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      waitReadyOrBreak(descriptor_, POLLIN, FileOperation::kRead, path_);
      continue;
    }
    failWith(errno, FileOperation::kRead, path_);
  }
}

std::optional<std::uint64_t> InputFile::sizeForReadsAt() {
  if (waits_ || descriptor_ < 0) return std::nullopt;
  return size_;
}

InputChange InputFile::changeSinceOpen() const {
  struct stat now;
  if (!size_ || descriptor_ < 0 || fstat(descriptor_, &now) != 0)
    return InputChange::kNone;
  auto size = static_cast<std::uint64_t>(now.st_size);
  if (size < *size_) return InputChange::kShrank;
  if (size == *size_ && modificationTime(now) != modified_)
    return InputChange::kRewritten;
  struct stat named;
  if (stat(path_.c_str(), &named) != 0 || named.st_dev != now.st_dev ||
      named.st_ino != now.st_ino) {
    return InputChange::kReplaced;
  }
  return size > *size_ ? InputChange::kGrew : InputChange::kNone;
}

size_t InputFile::readAt(std::uint64_t offset, char* buffer, size_t capacity) {
  for (;;) {
    ssize_t got = ::pread(descriptor_, buffer, capacity, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    // A regular file's read is not left waiting; the break key is looked
    // for by the thread that shows the progress.
    if (errno == EINTR) continue;
    failWith(errno, FileOperation::kRead, path_);
  }
}

std::optional<FileIdentity> InputFile::identity() const {
  struct stat info;
  if (descriptor_ < 0 || fstat(descriptor_, &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

void InputFile::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

// ---- identity ----

std::optional<FileIdentity> identifyFile(const std::string& path) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace quenlark
