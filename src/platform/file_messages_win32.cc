// The table from Windows error codes (GetLastError) to the board's file
// failure messages.
#include <windows.h>

#include "platform/file_messages.h"

// Not in every release of the mingw-w64 headers.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace quenlark {

namespace {

struct ErrorMessage {
  DWORD errorCode;
  const char* message;
};

// Reasons that mean the same whatever the operation.
constexpr ErrorMessage kAnyOperation[] = {
    {ERROR_PATH_NOT_FOUND, "Path not found"},
    {ERROR_INVALID_DRIVE, "Path not found"},
    {ERROR_DIRECTORY, "Path not found"},  // a file where a directory should be
    {ERROR_INVALID_NAME, "Bad file name"},
    {ERROR_FILENAME_EXCED_RANGE, "Bad file name"},
    {ERROR_BAD_PATHNAME, "Bad file name"},
    {ERROR_ACCESS_DENIED, "Path/File access error"},  // a directory, a read-only file
    {ERROR_SHARING_VIOLATION, "Permission denied"},   // held by another program
    {ERROR_LOCK_VIOLATION, "Permission denied"},
    {ERROR_USER_MAPPED_FILE, "Permission denied"},
    {ERROR_WRITE_PROTECT, "Permission denied"},
    // The old bulletin could not give way to the new one.
    {ERROR_UNABLE_TO_REMOVE_REPLACED, "Permission denied"},
    {ERROR_UNABLE_TO_MOVE_REPLACEMENT, "Path/File access error"},
    {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, "Path/File access error"},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files"},
    {ERROR_DISK_FULL, "Disk full"},
    {ERROR_HANDLE_DISK_FULL, "Disk full"},
    {ERROR_DISK_QUOTA_EXCEEDED, "Disk full"},
    {ERROR_FILE_TOO_LARGE, "Disk full"},
    {ERROR_NOT_READY, "Disk not ready"},
    {ERROR_DEV_NOT_EXIST, "Disk not ready"},
    {ERROR_NOT_DOS_DISK, "Disk-media error"},
    {ERROR_UNRECOGNIZED_MEDIA, "Disk-media error"},
    {ERROR_SECTOR_NOT_FOUND, "Disk-media error"},
    {ERROR_WRITE_FAULT, "Device fault"},
    {ERROR_READ_FAULT, "Device I/O error"},
    {ERROR_GEN_FAILURE, "Device I/O error"},
    {ERROR_CRC, "Device I/O error"},
    {ERROR_SEEK, "Device I/O error"},
    {ERROR_IO_DEVICE, "Device I/O error"},
};

}  // namespace

std::string_view fileFailureMessage(int errorNumber, FileOperation operation,
                                    bool parentMissing) {
  const auto code = static_cast<DWORD>(errorNumber);
  if (code == ERROR_FILE_NOT_FOUND) {
    if (parentMissing) return "Path not found";
    return operation == FileOperation::kOpenForWriting ? "Path not found"
                                                       : "File not found";
  }
  // A directory that can take no new entry (a full FAT root directory says
  // "cannot make"), when a bulletin is created.
  if (operation == FileOperation::kOpenForWriting &&
      (code == ERROR_CANNOT_MAKE || code == ERROR_DISK_FULL ||
       code == ERROR_HANDLE_DISK_FULL)) {
    return "Too many files";
  }
  for (const ErrorMessage& row : kAnyOperation) {
    if (row.errorCode == code) return row.message;
  }
  return defaultFileFailureMessage(operation);
}

}  // namespace quenlark
