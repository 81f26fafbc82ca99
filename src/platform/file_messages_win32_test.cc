// Tests of the file failure messages on Windows: the table of Windows error
// codes, and the messages that real failures of the Win32 file system give.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_messages.h"
#include "platform/file_system.h"
#include "platform/run_stopped.h"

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

// ---- Real failures of the Win32 file system ----

// A fresh directory of this test's own, removed with what it holds.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    for (unsigned attempt = 0;; ++attempt) {
      path_ = std::string(base) + "quenlark-test-" +
              std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
      if (CreateDirectoryA(path_.c_str(), nullptr)) break;
      if (attempt > 100) ADD_FAILURE() << "no scratch directory under " << base;
    }
  }
  ~ScratchDirectory() { removeTree(path_); }

  // A DOS-style path inside, with backslashes.
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

  // The names left in the directory.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
      std::string name = entry.cFileName;
      if (name != "." && name != "..") found.push_back(name);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return found;
  }

 private:
  static void removeTree(const std::string& directory) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        std::string inside = directory + "\\" + name;
        SetFileAttributesA(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          removeTree(inside);
        } else {
          DeleteFileA(inside.c_str());
        }
      } while (FindNextFileA(search, &entry));
      FindClose(search);
    }
    RemoveDirectoryA(directory.c_str());
  }

  std::string path_;
};

void writeFile(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD put = 0;
  ASSERT_TRUE(
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
  ASSERT_EQ(put, bytes.size());
  CloseHandle(file);
}

// The file's bytes, read with the Win32 calls directly.
std::string fileBytes(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char block[4096];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
    bytes.append(block, got);
  CloseHandle(file);
  return bytes;
}

// The message the run stops with, or "" when `action` does not stop it.
template <typename Action>
std::string stopMessage(Action action) {
  try {
    action();
  } catch (const RunStopped& stop) {
    return stop.message;
  }
  return "";
}

std::string allBytesOf(const std::string& path) {
  InputFile file = InputFile::open(path);
  std::string bytes;
  char block[7];  // small blocks, so several reads are needed
  while (size_t got = file.readBlock(block, sizeof block)) bytes.append(block, got);
  return bytes;
}

TEST(FileFailureMessageWin32, RealFailuresGiveTheBoardsMessage) {
  ScratchDirectory scratch;
  const std::string folder = scratch / "FOLDER";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  const std::string readOnly = scratch / "LOCKED.BBS";
  writeFile(readOnly, "old bulletin\r\n");
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string missingDirectory = scratch / "NOWHERE\\CALLER.LOG";

  struct FailureCase {
    const char* what;
    bool writing;
    std::string path;
    std::string message;
  };
  const std::vector<FailureCase> cases = {
      {"a missing file", false, scratch / "CALLER.LOG",
       "File not found (reading " + (scratch / "CALLER.LOG") + ")"},
      {"a missing directory, to read", false, missingDirectory,
       "Path not found (reading " + missingDirectory + ")"},
      {"a missing directory, to write", true, missingDirectory,
       "Path not found (writing " + missingDirectory + ")"},
      {"a directory named as the file, to read", false, folder,
       "Path/File access error (reading " + folder + ")"},
      {"a directory named as the file, to write", true, folder,
       "Path/File access error (writing " + folder + ")"},
      {"a read-only bulletin", true, readOnly,
       "Path/File access error (writing " + readOnly + ")"},
      {"an empty path, to read", false, "", "Bad file name or number (reading )"},
      {"an empty path, to write", true, "", "Bad file name or number (writing )"},
      {"a character no name may hold", true, scratch / "A|B.BBS",
       "Bad file name (writing " + (scratch / "A|B.BBS") + ")"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.path);
    std::string message = stopMessage([&] {
      if (c.writing) {
        OutputFile::open(c.path);
      } else {
        InputFile::open(c.path);
      }
    });
    EXPECT_EQ(message, c.message);
  }
  EXPECT_EQ(fileBytes(readOnly), "old bulletin\r\n");
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileSystemWin32, ReplacesABulletinOnlyWhenCommitted) {
  ScratchDirectory scratch;
  const std::string bulletin = scratch / "DOORMONO.BBS";
  writeFile(bulletin, "yesterday\r\n");

  struct ReplaceCase {
    const char* what;
    bool commit;
    std::string expected;
  };
  const std::string large(200000, 'x');  // past the write buffer
  const std::vector<ReplaceCase> cases = {
      {"a stopped write keeps the old bulletin", false, "yesterday\r\n"},
      {"a committed write replaces it whole", true, "today\r\n" + large},
      {"a shorter one leaves nothing of the longer", true, "short\r\n"},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    {
      OutputFile file = OutputFile::open(bulletin);
      file.write(c.commit ? c.expected : "never seen\r\n");
      if (c.commit) file.commit();
    }
    EXPECT_EQ(fileBytes(bulletin), c.expected);
    EXPECT_EQ(allBytesOf(bulletin), c.expected);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"DOORMONO.BBS"});
  }
}

TEST(FileSystemWin32, CreatesANewBulletinAndWritesDevicesInPlace) {
  ScratchDirectory scratch;
  const std::string fresh = scratch / "DOORANSI.BBS";
  {
    OutputFile file = OutputFile::open(fresh);
    // Nothing stands under the bulletin's name until it is complete.
    EXPECT_EQ(fileBytes(fresh), "<missing>");
    file.write("\x1b[2J");
    file.commit();
  }
  EXPECT_EQ(fileBytes(fresh), "\x1b[2J");
  {
    OutputFile file = OutputFile::open("NUL");
    file.write("into the void\r\n");
    file.commit();
  }
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"DOORANSI.BBS"});
}

TEST(FileSystemWin32, TellsTwoSpellingsOfOneFileApart) {
  ScratchDirectory scratch;
  writeFile(scratch / "CALLER.LOG", "x\r\n");
  writeFile(scratch / "OTHER.LOG", "x\r\n");
  ASSERT_TRUE(CreateDirectoryA((scratch / "SUB").c_str(), nullptr));

  auto log = identifyFile(scratch / "CALLER.LOG");
  ASSERT_TRUE(log.has_value());
  struct IdentityCase {
    std::string path;
    bool same;
  };
  const std::vector<IdentityCase> cases = {
      {scratch / "caller.log", true},  // names are case-blind
      {scratch / "SUB\\..\\CALLER.LOG", true},
      {scratch / "OTHER.LOG", false},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.path);
    auto identity = identifyFile(c.path);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(*identity == *log, c.same);
  }
  EXPECT_FALSE(identifyFile(scratch / "MISSING.LOG").has_value());
  EXPECT_FALSE(identifyFile("NUL").has_value());

  InputFile open = InputFile::open(scratch / "CALLER.LOG");
  ASSERT_TRUE(open.identity().has_value());
  EXPECT_EQ(*open.identity(), *log);
}

}  // namespace
}  // namespace quenlark
