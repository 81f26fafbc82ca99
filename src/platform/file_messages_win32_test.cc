// Tests of the file failure messages on Windows: the table of Windows error
// codes. The messages of real failures are tested with the Win32 file system.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_messages.h"

#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace quenlark {
namespace {

constexpr FileOperation kOpenRead = FileOperation::kOpenForReading;
constexpr FileOperation kOpenWrite = FileOperation::kOpenForWriting;
constexpr FileOperation kRead = FileOperation::kRead;
constexpr FileOperation kWrite = FileOperation::kWrite;

struct MessageCase {
  DWORD errorCode;
  const char* errorName;
  FileOperation operation;
  bool parentMissing;
  const char* message;
};

#define ERR(name) name, #name

// A code that no row names.
constexpr DWORD kUnlisted = ERROR_NOT_SAME_DEVICE;

TEST(FileFailureMessageWin32, MapsEachErrorCodeToTheBoardsMessage) {
  const std::vector<MessageCase> cases = {
      // A missing file, told apart from a missing directory.
      {ERR(ERROR_FILE_NOT_FOUND), kOpenRead, false, "File not found"},
      {ERR(ERROR_FILE_NOT_FOUND), kOpenRead, true, "Path not found"},
      {ERR(ERROR_FILE_NOT_FOUND), kOpenWrite, false, "Path not found"},
      {ERR(ERROR_FILE_NOT_FOUND), kOpenWrite, true, "Path not found"},
      {ERR(ERROR_PATH_NOT_FOUND), kOpenRead, false, "Path not found"},
      {ERR(ERROR_PATH_NOT_FOUND), kOpenWrite, false, "Path not found"},
      {ERR(ERROR_INVALID_DRIVE), kOpenRead, false, "Path not found"},
      {ERR(ERROR_DIRECTORY), kOpenWrite, false, "Path not found"},
      // Names the file system will not take.
      {ERR(ERROR_INVALID_NAME), kOpenRead, false, "Bad file name"},
      {ERR(ERROR_INVALID_NAME), kOpenWrite, false, "Bad file name"},
      {ERR(ERROR_FILENAME_EXCED_RANGE), kOpenWrite, false, "Bad file name"},
      {ERR(ERROR_BAD_PATHNAME), kOpenRead, false, "Bad file name"},
      // A directory named as the file, or a read-only bulletin.
      {ERR(ERROR_ACCESS_DENIED), kOpenRead, false, "Path/File access error"},
      {ERR(ERROR_ACCESS_DENIED), kOpenWrite, false, "Path/File access error"},
      {ERR(ERROR_ACCESS_DENIED), kWrite, false, "Path/File access error"},
      // Held by another program, or a write-protected disk.
      {ERR(ERROR_SHARING_VIOLATION), kOpenRead, false, "Permission denied"},
      {ERR(ERROR_SHARING_VIOLATION), kOpenWrite, false, "Permission denied"},
      {ERR(ERROR_LOCK_VIOLATION), kRead, false, "Permission denied"},
      {ERR(ERROR_LOCK_VIOLATION), kWrite, false, "Permission denied"},
      {ERR(ERROR_USER_MAPPED_FILE), kOpenWrite, false, "Permission denied"},
      {ERR(ERROR_WRITE_PROTECT), kOpenWrite, false, "Permission denied"},
      {ERR(ERROR_WRITE_PROTECT), kWrite, false, "Permission denied"},
      // A replacement that the old bulletin did not make way for.
      {ERR(ERROR_UNABLE_TO_REMOVE_REPLACED), kWrite, false, "Permission denied"},
      {ERR(ERROR_UNABLE_TO_MOVE_REPLACEMENT), kWrite, false, "Path/File access error"},
      {ERR(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2), kWrite, false, "Path/File access error"},
      // No room: a full disk on a write; a directory that can take no new
      // entry when a bulletin is created.
      {ERR(ERROR_DISK_FULL), kWrite, false, "Disk full"},
      {ERR(ERROR_HANDLE_DISK_FULL), kWrite, false, "Disk full"},
      {ERR(ERROR_DISK_QUOTA_EXCEEDED), kWrite, false, "Disk full"},
      {ERR(ERROR_FILE_TOO_LARGE), kWrite, false, "Disk full"},
      {ERR(ERROR_DISK_FULL), kOpenWrite, false, "Too many files"},
      {ERR(ERROR_HANDLE_DISK_FULL), kOpenWrite, false, "Too many files"},
      {ERR(ERROR_CANNOT_MAKE), kOpenWrite, false, "Too many files"},
      {ERR(ERROR_TOO_MANY_OPEN_FILES), kOpenRead, false, "Too many files"},
      {ERR(ERROR_TOO_MANY_OPEN_FILES), kOpenWrite, false, "Too many files"},
      // Drives and devices.
      {ERR(ERROR_NOT_READY), kOpenRead, false, "Disk not ready"},
      {ERR(ERROR_NOT_READY), kWrite, false, "Disk not ready"},
      {ERR(ERROR_DEV_NOT_EXIST), kRead, false, "Disk not ready"},
      {ERR(ERROR_NOT_DOS_DISK), kOpenRead, false, "Disk-media error"},
      {ERR(ERROR_UNRECOGNIZED_MEDIA), kOpenRead, false, "Disk-media error"},
      {ERR(ERROR_SECTOR_NOT_FOUND), kRead, false, "Disk-media error"},
      {ERR(ERROR_WRITE_FAULT), kWrite, false, "Device fault"},
      {ERR(ERROR_READ_FAULT), kRead, false, "Device I/O error"},
      {ERR(ERROR_GEN_FAILURE), kRead, false, "Device I/O error"},
      {ERR(ERROR_GEN_FAILURE), kWrite, false, "Device I/O error"},
      {ERR(ERROR_CRC), kRead, false, "Device I/O error"},
      {ERR(ERROR_SEEK), kRead, false, "Device I/O error"},
      {ERR(ERROR_IO_DEVICE), kWrite, false, "Device I/O error"},
      // Anything else: what each operation falls back to.
      {ERR(kUnlisted), kOpenRead, false, "File not found"},
      {ERR(kUnlisted), kOpenWrite, false, "Too many files"},
      {ERR(kUnlisted), kRead, false, "Device I/O error"},
      {ERR(kUnlisted), kWrite, false, "Device I/O error"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(std::string(c.errorName) + " (" + std::to_string(c.errorCode) +
                 "), operation " + std::to_string(static_cast<int>(c.operation)) +
                 (c.parentMissing ? ", parent missing" : ""));
    EXPECT_EQ(
        fileFailureMessage(static_cast<int>(c.errorCode), c.operation, c.parentMissing),
        c.message);
  }
}

}  // namespace
}  // namespace quenlark
