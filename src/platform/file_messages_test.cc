// Tests of the errno table of the file failure messages (POSIX); the report
// form and the path shown in it are tested on every system beside.
#include "platform/file_messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace quenlark {
namespace {

const char* operationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpenForReading:
      return "open for reading";
    case FileOperation::kOpenForWriting:
      return "open for writing";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kWrite:
      return "write";
  }
  return "?";
}

struct MessageCase {
  int errorNumber;
  const char* errorName;
  FileOperation operation;
  bool parentMissing;
  const char* message;
};

#define ERR(name) name, #name

constexpr FileOperation kOpenRead = FileOperation::kOpenForReading;
constexpr FileOperation kOpenWrite = FileOperation::kOpenForWriting;
constexpr FileOperation kRead = FileOperation::kRead;
constexpr FileOperation kWrite = FileOperation::kWrite;

// An errno value that no table row names.
constexpr int kUnlisted = EXDEV;

TEST(FileFailureMessage, MapsEachReasonToTheBoardsMessage) {
  const std::vector<MessageCase> cases = {
      // A missing file, told apart from a missing directory by its parent.
      {ERR(ENOENT), kOpenRead, false, "File not found"},
      {ERR(ENOENT), kOpenRead, true, "Path not found"},
      {ERR(ENOENT), kOpenWrite, true, "Path not found"},
      // Creating a file fails for want of a directory only.
      {ERR(ENOENT), kOpenWrite, false, "Path not found"},
      // A file where a directory should be.
      {ERR(ENOTDIR), kOpenRead, false, "Path not found"},
      {ERR(ENOTDIR), kOpenWrite, false, "Path not found"},
      // A directory named as the file, to read or to write.
      {ERR(EISDIR), kOpenRead, false, "Path/File access error"},
      {ERR(EISDIR), kOpenWrite, false, "Path/File access error"},
      {ERR(EISDIR), kRead, false, "Path/File access error"},
      // Refused access, such as a read-only bulletin.
      {ERR(EACCES), kOpenRead, false, "Path/File access error"},
      {ERR(EACCES), kOpenWrite, false, "Path/File access error"},
      {ERR(EACCES), kOpenWrite, true, "Path/File access error"},
      {ERR(EACCES), kRead, false, "Path/File access error"},
      // A write-protected disk, or a file held by another program.
      {ERR(EROFS), kOpenWrite, false, "Permission denied"},
      {ERR(EROFS), kWrite, false, "Permission denied"},
      {ERR(ETXTBSY), kOpenWrite, false, "Permission denied"},
      {ERR(EBUSY), kOpenRead, false, "Permission denied"},
      {ERR(EBUSY), kOpenWrite, false, "Permission denied"},
      {ERR(EAGAIN), kOpenRead, false, "Permission denied"},
      {ERR(EPERM), kOpenWrite, false, "Permission denied"},
      // No room: on a write the disk is full; on creating a bulletin the
      // directory can take no new entry.
      {ERR(ENOSPC), kWrite, false, "Disk full"},
      {ERR(ENOSPC), kOpenWrite, false, "Too many files"},
      {ERR(EDQUOT), kWrite, false, "Disk full"},
      {ERR(EFBIG), kWrite, false, "Disk full"},
      {ERR(EMLINK), kOpenWrite, false, "Too many files"},
      // Too many files open at once, whatever the open.
      {ERR(EMFILE), kOpenRead, false, "Too many files"},
      {ERR(EMFILE), kOpenWrite, false, "Too many files"},
      {ERR(ENFILE), kOpenRead, false, "Too many files"},
      {ERR(ENFILE), kOpenWrite, false, "Too many files"},
      // A name the file system cannot take.
      {ERR(ENAMETOOLONG), kOpenRead, false, "Bad file name"},
      {ERR(ENAMETOOLONG), kOpenWrite, false, "Bad file name"},
      {ERR(ELOOP), kOpenRead, false, "Bad file name"},
      {ERR(EINVAL), kOpenWrite, false, "Bad file name"},
      // Drives and devices.
      {ERR(EIO), kOpenRead, false, "Device I/O error"},
      {ERR(EIO), kOpenWrite, false, "Device I/O error"},
      {ERR(EIO), kRead, false, "Device I/O error"},
      {ERR(EIO), kWrite, false, "Device I/O error"},
      {ERR(ENXIO), kOpenRead, false, "Disk not ready"},
      {ERR(ENODEV), kOpenWrite, false, "Disk not ready"},
#ifdef ENOMEDIUM
      {ERR(ENOMEDIUM), kOpenRead, false, "Disk not ready"},
#endif
#ifdef EMEDIUMTYPE
      {ERR(EMEDIUMTYPE), kOpenRead, false, "Disk-media error"},
#endif
      // Any other reason: the default of each operation.
      {ERR(kUnlisted), kOpenRead, false, "File not found"},
      {ERR(kUnlisted), kOpenWrite, false, "Too many files"},
      {ERR(kUnlisted), kRead, false, "Device I/O error"},
      {ERR(kUnlisted), kWrite, false, "Device I/O error"},
      {ERR(kUnlisted), kOpenRead, true, "File not found"},
  };
  for (const MessageCase& row : cases) {
    SCOPED_TRACE(std::string(row.errorName) + ", " + operationName(row.operation) +
                 (row.parentMissing ? ", parent missing" : ""));
    EXPECT_EQ(fileFailureMessage(row.errorNumber, row.operation, row.parentMissing),
              row.message);
  }
}

// Whatever the reason, the message is one of the board's fixed texts.
TEST(FileFailureMessage, IsAlwaysAFixedMessage) {
  const std::set<std::string> fixed = {"Bad file name or number",
                                       "Bad file name",
                                       "Path not found",
                                       "File not found",
                                       "Too many files",
                                       "Input past end of file",
                                       "Disk full",
                                       "Permission denied",
                                       "Path/File access error",
                                       "Disk not ready",
                                       "Disk-media error",
                                       "Device fault",
                                       "Device I/O error"};
  for (int errorNumber = 0; errorNumber < 200; ++errorNumber) {
    for (FileOperation operation : {kOpenRead, kOpenWrite, kRead, kWrite}) {
      for (bool parentMissing : {false, true}) {
        SCOPED_TRACE("errno " + std::to_string(errorNumber) + ", " +
                     operationName(operation));
        std::string message(fileFailureMessage(errorNumber, operation, parentMissing));
        EXPECT_EQ(fixed.count(message), 1u) << message;
      }
    }
  }
}

}  // namespace
}  // namespace quenlark
