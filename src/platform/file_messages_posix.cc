// The table from POSIX errno values to the board's file failure messages.
#include <cerrno>

#include "platform/file_messages.h"

namespace quenlark {

namespace {

struct ErrnoMessage {
  int errorNumber;
  const char* message;
};

// Reasons that mean the same whatever the operation.
constexpr ErrnoMessage kAnyOperation[] = {
    {ENAMETOOLONG, "Bad file name"},
    {EINVAL, "Bad file name"},
    {ELOOP, "Bad file name"},
    {ENOTDIR, "Path not found"},
    {EISDIR, "Path/File access error"},
    {EACCES, "Path/File access error"},
    {EROFS, "Permission denied"},
    {EPERM, "Permission denied"},
    {ETXTBSY, "Permission denied"},
    {EBUSY, "Permission denied"},
    {EAGAIN, "Permission denied"},
    {EMFILE, "Too many files"},
    {ENFILE, "Too many files"},
    {ENOSPC, "Disk full"},
    {EDQUOT, "Disk full"},
    {EFBIG, "Disk full"},
    {ENXIO, "Disk not ready"},
    {ENODEV, "Disk not ready"},
#ifdef ENOMEDIUM
    {ENOMEDIUM, "Disk not ready"},
#endif
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE, "Disk-media error"},
#endif
    {EIO, "Device I/O error"},
};

}  // namespace

std::string_view fileFailureMessage(int errorNumber, FileOperation operation,
                                    bool parentMissing) {
  if (errorNumber == ENOENT) {
    if (parentMissing) return "Path not found";
    return operation == FileOperation::kOpenForWriting ? "Path not found"
                                                       : "File not found";
  }
  // A directory that can take no new entry, when a bulletin is created.
  if (operation == FileOperation::kOpenForWriting &&
      (errorNumber == ENOSPC || errorNumber == EMLINK)) {
    return "Too many files";
  }
  for (const ErrnoMessage& row : kAnyOperation) {
    if (row.errorNumber == errorNumber) return row.message;
  }
  return defaultFileFailureMessage(operation);
}

}  // namespace quenlark
