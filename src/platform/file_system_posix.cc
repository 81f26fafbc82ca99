// POSIX files: block reads, bulletins replaced by rename, errno mapped to the
// board's messages.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/break_wake_posix.h"
#include "platform/file_messages.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/keyboard.h"
#include "platform/run_stopped.h"

namespace quenlark {

namespace {

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool parentMissing(const std::string& path) {
  struct stat info;
  std::string directory = directoryOf(path);
  if (stat(directory.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
  return !S_ISDIR(info.st_mode);
}

[[noreturn]] void failWith(int errorNumber, FileOperation operation,
                           const std::string& path, std::string_view folder = {});

// Waits until `descriptor` is ready for `events` (a FIFO or a device, which
// may keep a read or a write waiting for ever), or the break key is pressed.
void waitReadyOrBreak(int descriptor, short events, FileOperation operation,
                      const std::string& path) {
  for (;;) {
    if (breakKeyPressed()) throw RunStopped::breakKey();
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

void checkPathGiven(const std::string& path, FileOperation operation) {
  if (path.empty()) {
    throw RunStopped::failure(
        describeFileFailure("Bad file name or number", operation, path));
  }
  if (path.find('\0') != std::string::npos) {
    throw RunStopped::failure(describeFileFailure("Bad file name", operation, path));
  }
}

// The file a bulletin path finally names, symbolic links followed; the path
// itself when it names nothing yet.
std::string resolveTarget(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

}  // namespace

// ---- InputFile ----

InputFile::InputFile(int descriptor, std::string path)
    : descriptor_(descriptor), path_(std::move(path)) {}

InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      waits_(other.waits_) {}

InputFile::~InputFile() { close(); }

InputFile InputFile::open(const std::string& path, bool nameFolder) {
  checkPathGiven(path, FileOperation::kOpenForReading);
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0 && errno == EINTR && breakKeyPressed())
      throw RunStopped::breakKey();
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    int error = errno;
    failWith(error, FileOperation::kOpenForReading, path,
             nameFolder ? workingFolder() : std::string());
  }
  struct stat info;
  bool regular = true;
  if (fstat(descriptor, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      ::close(descriptor);
      failWith(EISDIR, FileOperation::kOpenForReading, path,
               nameFolder ? workingFolder() : std::string());
    }
    regular = S_ISREG(info.st_mode);
  }
#ifdef POSIX_FADV_SEQUENTIAL
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  InputFile file(descriptor, path);
  file.waits_ = !regular;
  return file;
}

size_t InputFile::readBlock(char* buffer, size_t capacity) {
  if (waits_) waitReadyOrBreak(descriptor_, POLLIN, FileOperation::kRead, path_);
  for (;;) {
    ssize_t got = ::read(descriptor_, buffer, capacity);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) {
      if (breakKeyPressed()) throw RunStopped::breakKey();
      continue;
    }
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

// ---- OutputFile ----

OutputFile::OutputFile(OutputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      targetPath_(std::move(other.targetPath_)),
      temporaryPath_(std::exchange(other.temporaryPath_, std::string())),
      buffer_(std::move(other.buffer_)) {}

OutputFile::~OutputFile() { discard(); }

OutputFile OutputFile::open(const std::string& path) {
  constexpr FileOperation kOpen = FileOperation::kOpenForWriting;
  checkPathGiven(path, kOpen);
  std::string target = resolveTarget(path);

  struct stat info;
  bool exists = stat(target.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    // A device or a FIFO is written in place; a directory fails here.
    int descriptor = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0) failWith(errno, kOpen, path);
    return OutputFile(descriptor, path, target, "");
  }

  mode_t mode;
  if (exists) {
    // Opening the old file for writing tells whether it may be replaced
    // (a read-only bulletin may not), without changing a byte of it.
    int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) failWith(errno, kOpen, path);
    ::close(probe);
    mode = info.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  std::string directory = directoryOf(target);
  long nameMax = pathconf(directory.c_str(), _PC_NAME_MAX);
  if (nameMax > 0 && baseNameOf(target).size() > static_cast<size_t>(nameMax)) {
    failWith(ENAMETOOLONG, kOpen, path);
  }
  std::string temporary = directory + "/.quenlark-XXXXXX";
  int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) failWith(errno == EEXIST ? EACCES : errno, kOpen, path);
  if (fchmod(descriptor, mode) != 0) {
    int error = errno;
    ::close(descriptor);
    unlink(temporary.c_str());
    failWith(error, kOpen, path);
  }
  return OutputFile(descriptor, path, target, temporary);
}

void OutputFile::flush() {
  const char* next = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0) {
    // A FIFO or a device written in place may keep a write waiting.
    if (temporaryPath_.empty()) {
      waitReadyOrBreak(descriptor_, POLLOUT, FileOperation::kWrite, path_);
    }
    ssize_t put = ::write(descriptor_, next, left);
    if (put < 0) {
      if (errno == EINTR) {
        if (breakKeyPressed()) throw RunStopped::breakKey();
        continue;
      }
      failWith(errno, FileOperation::kWrite, path_);
    }
    // A disk that stores nothing more is full.
    if (put == 0) failWith(ENOSPC, FileOperation::kWrite, path_);
    next += put;
    left -= static_cast<size_t>(put);
    // The break key cuts a write blocked on a FIFO or a slow device short
    // rather than failing it; the next write would block again.
    if (left > 0 && breakKeyPressed()) throw RunStopped::breakKey();
  }
  buffer_.clear();
}

void OutputFile::commit() {
  flush();
  if (!temporaryPath_.empty() && fsync(descriptor_) != 0) {
    failWith(errno, FileOperation::kWrite, path_);
  }
  int descriptor = std::exchange(descriptor_, -1);
  if (::close(descriptor) != 0 && errno != EINTR) {
    failWith(errno, FileOperation::kWrite, path_);
  }
  if (temporaryPath_.empty()) return;
  if (rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
    failWith(errno, FileOperation::kWrite, path_);
  }
  temporaryPath_.clear();
  // Make the new name last through a power cut too.
  int directory = ::open(directoryOf(targetPath_).c_str(), O_RDONLY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    ::close(directory);
  }
}

void OutputFile::discard() noexcept {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
}

// ---- identity ----

std::optional<FileIdentity> identifyFile(const std::string& path) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace quenlark
