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

#include <cerrno>
#include <utility>

#include "platform/break_wake_posix.h"
#include "platform/file_messages.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/keyboard.h"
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

void checkPathGiven(const std::string& path, FileOperation operation) {
  if (path.empty()) {
    throw RunStopped::failure(
        describeFileFailure("Bad file name or number", operation, path));
  }
  if (path.find('\0') != std::string::npos) {
    throw RunStopped::failure(describeFileFailure("Bad file name", operation, path));
  }
}

// ---- InputFile ----

InputFile::InputFile(int descriptor, std::string path)
    : descriptor_(descriptor), path_(std::move(path)) {}

InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      waits_(other.waits_),
      size_(other.size_) {}

InputFile::~InputFile() { close(); }

InputFile InputFile::open(const std::string& path, bool nameFolder) {
  checkPathGiven(path, FileOperation::kOpenForReading);
  int descriptor = openOrBreak(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    int error = errno;
    failWith(error, FileOperation::kOpenForReading, path,
             nameFolder ? workingFolder() : std::string());
  }
  struct stat info;
  bool regular = true;
  std::optional<std::uint64_t> size;
  if (fstat(descriptor, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      ::close(descriptor);
      failWith(EISDIR, FileOperation::kOpenForReading, path,
               nameFolder ? workingFolder() : std::string());
    }
    regular = S_ISREG(info.st_mode);
    if (regular && info.st_size >= 0) size = static_cast<std::uint64_t>(info.st_size);
  }
#ifdef POSIX_FADV_SEQUENTIAL
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  InputFile file(descriptor, path);
  file.waits_ = !regular;
  file.size_ = size;
  return file;
}

size_t InputFile::readBlock(char* buffer, size_t capacity) {
  if (waits_) waitReadyOrBreak(descriptor_, POLLIN, FileOperation::kRead, path_);
  for (;;) {
    ssize_t got = ::read(descriptor_, buffer, capacity);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) {
      checkBreakKey();
      continue;
    }
    failWith(errno, FileOperation::kRead, path_);
  }
}

std::optional<std::uint64_t> InputFile::sizeForReadsAt() {
  struct stat info;
  if (waits_ || descriptor_ < 0 || fstat(descriptor_, &info) != 0) return std::nullopt;
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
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
