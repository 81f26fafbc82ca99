// Tests of the Win32 file system on real files: the messages real failures
// give, bulletins replaced or created only when complete, read-only and held
// bulletins refused, and the identity of two spellings of one file.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/run_stopped.h"

namespace quenlark {
namespace {

// A fresh directory of this test's own, removed with what it holds.
class ScratchDirectory {
 public:
  // The process number keeps parallel runs apart, and the counter steps past names already taken.
  // In process 1234 the first try ends in "quenlark-test-1234-0"; if that directory exists,
  // CreateDirectoryA fails and "-1" is tried next.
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
    // Subdirectories are listed like files, and the order is whatever the file system gives, so a
    // test expecting several names has to sort them first. A search that cannot start gives an
    // empty list.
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
  // Works depth first, since RemoveDirectoryA removes only an empty directory: each subdirectory
  // is emptied by a call of its own before this one is removed. Failures are ignored, so a file
  // still held open leaves its directory behind without failing the test.
  static void removeTree(const std::string& directory) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::string name = entry.cFileName;
        // Following ".." would carry the removal out of the scratch directory, and "." would
        // recurse without end.
        if (name == "." || name == "..") continue;
        std::string inside = directory + "\\" + name;
        // DeleteFileA refuses a read-only file, and a failed ASSERT can end a test before it
        // clears that attribute itself. The directory test below is unaffected, as it uses the
        // attributes the search had already returned.
        SetFileAttributesA(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          removeTree(inside);
        } else {
          DeleteFileA(inside.c_str());
        }
      } while (FindNextFileA(search, &entry));
      // An open search keeps the directory in use, so it must be closed before RemoveDirectoryA.
      FindClose(search);
    }
    RemoveDirectoryA(directory.c_str());
  }

  // Held without a trailing backslash; the methods add the separator themselves.
  std::string path_;
};

// Creates the file or empties an old one. The ASSERT macros return only from this function, which
// must be void for them; after a failure here the calling test still goes on.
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
  // Sharing for reading lets this open succeed beside a HeldFile that allows other readers, which
  // the read-only test relies on while its holder is alive.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Any failed open gives this text, not just an absent file. It differs from the empty string,
  // which stands for a file that exists with no bytes.
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char block[4096];
  DWORD got = 0;
  // At the end of a file ReadFile succeeds with a count of zero, so both the result and the count
  // are needed to end the loop.
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
    bytes.append(block, got);
  CloseHandle(file);
  return bytes;
}

// The message the run stops with, or "" when `action` does not stop it.
template <typename Action>
std::string stopMessage(Action action) {
  // Only RunStopped is caught; any other exception passes through to the test framework. By the
  // time the message is returned, the objects local to the action have been destroyed, so callers
  // can check what was left on disk.
  try {
    action();
  } catch (const RunStopped& stop) {
    return stop.message;
  }
  return "";
}

// Reads through InputFile, where fileBytes goes round it, so a test can compare both views of one
// file. The 11 bytes of "yesterday\r\n" need at least two blocks of up to 7 bytes; a count of zero
// ends the loop.
std::string allBytesOf(const std::string& path) {
  InputFile file = InputFile::open(path);
  std::string bytes;
  char block[7];  // small blocks, so several reads are needed
  while (size_t got = file.readBlock(block, sizeof block)) bytes.append(block, got);
  return bytes;
}

TEST(FileSystemWin32, RealFailuresGiveTheBoardsMessage) {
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
  // The wording depends on which part of the path is absent: a missing last name gives "File not
  // found", a missing folder before it "Path not found". The path is quoted exactly as passed, so
  // an empty one leaves nothing between "reading " and the closing bracket.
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
    // The opened object is dropped at once, with no write or commit, so the message has to come
    // from the open itself.
    std::string message = stopMessage([&] {
      if (c.writing) {
        OutputFile::open(c.path);
      } else {
        InputFile::open(c.path);
      }
    });
    EXPECT_EQ(message, c.message);
  }
  // Being refused must not have emptied or altered the old file.
  EXPECT_EQ(fileBytes(readOnly), "old bulletin\r\n");
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// --check's forecast of a bulletin fails as the open itself would, message
// for message, and leaves nothing behind.
TEST(FileSystemWin32, TheForecastFailsAsTheOpenDoes) {
  ScratchDirectory scratch;
  const std::string folder = scratch / "FOLDER";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  const std::string readOnly = scratch / "LOCKED.BBS";
  writeFile(readOnly, "old bulletin\r\n");
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));

  struct ForecastCase {
    const char* what;
    std::string path;
    std::string message;
  };
  // The last case is the one that succeeds: its empty message means that the forecast reports no
  // failure and the open does not stop the run.
  const std::vector<ForecastCase> cases = {
      {"a new name ending in a backslash", scratch / "MONO.BBS\\",
       "Bad file name (writing " + (scratch / "MONO.BBS\\") + ")"},
      {"a new name ending in a slash", scratch / "MONO.BBS/",
       "Bad file name (writing " + (scratch / "MONO.BBS/") + ")"},
      {"a missing directory", scratch / "NOWHERE\\MONO.BBS",
       "Path not found (writing " + (scratch / "NOWHERE\\MONO.BBS") + ")"},
      {"a directory named as the file", folder,
       "Path/File access error (writing " + folder + ")"},
      {"a read-only bulletin", readOnly,
       "Path/File access error (writing " + readOnly + ")"},
      {"a character no name may hold", scratch / "A|B.BBS",
       "Bad file name (writing " + (scratch / "A|B.BBS") + ")"},
      {"a new bulletin", scratch / "NEW.BBS", ""},
  };
  for (const ForecastCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.path);
    OutputForecast forecast = forecastOutputFile(c.path);
    // The forecast hands its failure back as a value, while the open throws; both are brought to
    // plain text, with "" for success, to be held against the same expected message.
    EXPECT_EQ(forecast.failure ? forecast.failure->message : "", c.message);
    EXPECT_EQ(stopMessage([&] { OutputFile::open(c.path); }), c.message);
  }
  std::vector<std::string> left = scratch.names();
  std::sort(left.begin(), left.end());
  // NEW.BBS must be absent although it was both forecast and opened, since nothing was committed.
  // The check comes after the loop, so it covers leftovers of every case.
  EXPECT_EQ(left, (std::vector<std::string>{"FOLDER", "LOCKED.BBS"}));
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
  // The cases share one file and depend on their order. The first must leave "yesterday\r\n"; the
  // second puts 200007 bytes there; the third writes 7, so any tail of the longer text would show.
  const std::vector<ReplaceCase> cases = {
      {"a stopped write keeps the old bulletin", false, "yesterday\r\n"},
      {"a committed write replaces it whole", true, "today\r\n" + large},
      {"a shorter one leaves nothing of the longer", true, "short\r\n"},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The inner block destroys the file object before the checks. Without a commit, that
      // destruction is what abandons the write.
      OutputFile file = OutputFile::open(bulletin);
      // The stopped case writes a text other than the one expected, so bytes that reached the
      // bulletin would be noticed.
      file.write(c.commit ? c.expected : "never seen\r\n");
      if (c.commit) file.commit();
    }
    EXPECT_EQ(fileBytes(bulletin), c.expected);
    EXPECT_EQ(allBytesOf(bulletin), c.expected);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"DOORMONO.BBS"});
  }
}

// A prepared bulletin is written whole beside the old one, which stays as
// it is until commit(); one not committed leaves nothing behind.
TEST(FileSystemWin32, APreparedBulletinChangesNothingUntilCommitted) {
  ScratchDirectory scratch;
  const std::string bulletin = scratch / "DOORMONO.BBS";
  const std::string fresh = scratch / "DOORANSI.BBS";
  writeFile(bulletin, "yesterday\r\n");
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "dropped after prepare()");
    {
      OutputFile old = OutputFile::open(bulletin);
      OutputFile made = OutputFile::open(fresh);
      old.write("today\r\n");
      made.write("\x1b[2J");
      old.prepare();
      made.prepare();
      EXPECT_EQ(fileBytes(bulletin), "yesterday\r\n");
      EXPECT_EQ(fileBytes(fresh), "<missing>");
      if (commit) {
        old.commit();
        made.commit();
      }
    }
    EXPECT_EQ(fileBytes(bulletin), commit ? "today\r\n" : "yesterday\r\n");
    EXPECT_EQ(fileBytes(fresh), commit ? "\x1b[2J" : "<missing>");
    std::vector<std::string> names = scratch.names();
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected =
        commit ? std::vector<std::string>{"DOORANSI.BBS", "DOORMONO.BBS"}
               : std::vector<std::string>{"DOORMONO.BBS"};
    EXPECT_EQ(names, expected);
  }
}

// Two bulletins that name one file: only the later one's bytes remain.
TEST(FileSystemWin32, TellsTwoNamesOfOneTarget) {
  ScratchDirectory scratch;
  const std::string bulletin = scratch / "BULLETIN.BBS";
  OutputFile first = OutputFile::open(bulletin);
  OutputFile second = OutputFile::open(scratch / "bulletin.bbs");
  OutputFile other = OutputFile::open(scratch / "OTHER.BBS");
  EXPECT_TRUE(second.sameTarget(first));
  EXPECT_FALSE(other.sameTarget(first));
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
    // NUL is a device, with no old contents to protect. Writing and committing must succeed
    // without adding a name to the scratch directory, as the last check shows.
    OutputFile file = OutputFile::open("NUL");
    file.write("into the void\r\n");
    file.commit();
  }
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"DOORANSI.BBS"});
}

// Another program's handle on a file, for reading with the share mode
// given; closed when the object goes.
class HeldFile {
 public:
  // A failed open does not throw: the handle stays INVALID_HANDLE_VALUE, held() answers false and
  // the destructor closes nothing. The share mode limits what others may do with the file for as
  // long as this object lives.
  HeldFile(const std::string& path, DWORD share)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  // A copy would close the same handle a second time.
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() {
    if (held()) CloseHandle(handle_);
  }
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The archive bit is left out: every write sets it.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Writes a whole bulletin; returns the message the run stops with, or "".
std::string writeBulletin(const std::string& path, const std::string& bytes) {
  // If a step throws, the OutputFile is destroyed uncommitted before the message is returned, so
  // the caller sees the directory as the abandoned write left it.
  return stopMessage([&] {
    OutputFile file = OutputFile::open(path);
    file.write(bytes);
    file.commit();
  });
}

FILETIME lastWriteTime(const std::string& path) {
  // Zeroed first, so a failed query gives a zero time and not stray memory.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// The file's discretionary access list as SDDL text, or "" where none is read.
std::string accessList(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL list = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &list, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    return "";
  }
  LPSTR text = nullptr;
  std::string result;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    result = text;
    LocalFree(text);
  }
  // The list pointer points into the descriptor, so this one call frees both. It must come after
  // the conversion to text, which reads the descriptor.
  LocalFree(descriptor);
  return result;
}

TEST(FileSystemWin32, ReplacesAnOldBulletinKeepingItsAttributes) {
  ScratchDirectory scratch;
  const std::string bulletin = scratch / "DOORMONO.BBS";
  struct AttributeCase {
    const char* what;
    DWORD attributes;
    bool bareName;  // the path as the board's folder names it
  };
  const std::vector<AttributeCase> cases = {
      {"a plain bulletin", FILE_ATTRIBUTE_NORMAL, false},
      {"a hidden bulletin", FILE_ATTRIBUTE_HIDDEN, false},
      {"a hidden system bulletin", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
      {"a system bulletin", FILE_ATTRIBUTE_SYSTEM, false},
      {"a hidden bulletin by a bare name", FILE_ATTRIBUTE_HIDDEN, true},
  };
  char workingDirectory[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, workingDirectory), 0u);
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // CREATE_ALWAYS fails on a hidden or system file unless the same attributes are asked for, so
    // what the previous case set must be cleared before writeFile can refill the bulletin.
    SetFileAttributesA(bulletin.c_str(), FILE_ATTRIBUTE_NORMAL);
    writeFile(bulletin, "yesterday\r\n");
    ASSERT_TRUE(SetFileAttributesA(bulletin.c_str(), c.attributes));
    if (c.bareName) {
      // Joining with an empty name gives the scratch path with a trailing backslash, which is
      // accepted as a directory.
      ASSERT_TRUE(SetCurrentDirectoryA((scratch / "").c_str()));
    }
    std::string message =
        writeBulletin(c.bareName ? "DOORMONO.BBS" : bulletin, "today\r\n");
    // Put back before any check, because the change is process-wide and Windows does not remove a
    // directory that is a process's current one.
    SetCurrentDirectoryA(workingDirectory);
    EXPECT_EQ(message, "");
    EXPECT_EQ(fileBytes(bulletin), "today\r\n");
    // The mask drops bits that are not compared. For the plain bulletin the expected side is 0, as
    // FILE_ATTRIBUTE_NORMAL is outside the mask, so none of the three attributes may have
    // appeared.
    EXPECT_EQ(GetFileAttributesA(bulletin.c_str()) & kKeptAttributes,
              c.attributes & kKeptAttributes);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"DOORMONO.BBS"});
  }
}

TEST(FileSystemWin32, KeepsTheOldBulletinsSecurityDescriptor) {
  ScratchDirectory scratch;
  const std::string bulletin = scratch / "DOORANSI.BBS";
  writeFile(bulletin, "yesterday\r\n");
  // Everyone may do all, and the built-in users are named as well: a list
  // no new file in the folder would have.
  const char* kList = "D:P(A;;FA;;;WD)(A;;FR;;;BU)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(kList, SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  // The result is kept and checked only after LocalFree, because a failing ASSERT would return at
  // once and leak the descriptor.
  bool set = SetFileSecurityA(bulletin.c_str(), DACL_SECURITY_INFORMATION, descriptor);
  LocalFree(descriptor);
  ASSERT_TRUE(set);
  const std::string before = accessList(bulletin);
  if (before != kList) {
    GTEST_SKIP() << "this file system keeps no access list of its own (it shows "
                 << before << "), so there is nothing to keep";
  }
  EXPECT_EQ(writeBulletin(bulletin, "today\r\n"), "");
  EXPECT_EQ(fileBytes(bulletin), "today\r\n");
  EXPECT_EQ(accessList(bulletin), before);
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"DOORANSI.BBS"});
}

TEST(FileSystemWin32, RefusesAReadOnlyBulletinWithoutOpeningItForWriting) {
  ScratchDirectory scratch;
  const std::string bulletin = scratch / "DOORMONO.BBS";
  writeFile(bulletin, "yesterday\r\n");
  ASSERT_TRUE(SetFileAttributesA(bulletin.c_str(), FILE_ATTRIBUTE_READONLY));
  // Taken once, before both rounds, so a change made in either shows against the original state.
  const FILETIME written = lastWriteTime(bulletin);
  const DWORD attributes = GetFileAttributesA(bulletin.c_str());
  // Held by a program that lets others read it only: had the check opened
  // the file for writing or deleting, the refusal would be a sharing one.
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held by another program" : "not held");
    // NONE does not exist and HeldFile opens only existing files, so in the first round nothing is
    // held and no extra file appears in the listing.
    HeldFile holder(held ? bulletin : scratch / "NONE", FILE_SHARE_READ);
    ASSERT_EQ(holder.held(), held);
    EXPECT_EQ(writeBulletin(bulletin, "today\r\n"),
              "Path/File access error (writing " + bulletin + ")");
    EXPECT_EQ(fileBytes(bulletin), "yesterday\r\n");
    EXPECT_EQ(GetFileAttributesA(bulletin.c_str()), attributes);
    const FILETIME now = lastWriteTime(bulletin);
    // An equal write time shows more than equal bytes do: the file was not rewritten with the same
    // contents either.
    EXPECT_EQ(CompareFileTime(&now, &written), 0);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"DOORMONO.BBS"});
  }
  SetFileAttributesA(bulletin.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileSystemWin32, RefusesABulletinAnotherProgramHolds) {
  ScratchDirectory scratch;
  const std::string bulletin = scratch / "DOORANSI.BBS";
  struct HeldCase {
    const char* what;
    DWORD share;
    bool fromTheStart;    // held before the open, or only from the write on
    std::string stopsAt;  // the step refused, "" for none
  };
  const std::vector<HeldCase> cases = {
      // Told at the open, before a byte of the bulletin is written.
      {"held, others may only read", FILE_SHARE_READ, true, "open"},
      {"held, others may read and write but not delete",
       FILE_SHARE_READ | FILE_SHARE_WRITE, true, "open"},
      {"held from the write to the commit", FILE_SHARE_READ, false, "commit"},
      // As the board itself reads its caller log: nothing is in the way.
      {"held, shared for everything", kShareAll, true, ""},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(bulletin, "yesterday\r\n");
    std::string step;
    // The step variable is set before each call that may throw, so after a stop it names the call
    // that was refused. With a hold taken after the open, it reads "commit" when commit throws; it
    // becomes empty only when all has passed.
    std::string message = stopMessage([&] {
      // Declared before the output file, so it is destroyed after it: an abandoned write has to
      // clean up while the other handle is still open.
      std::unique_ptr<HeldFile> holder;
      if (c.fromTheStart) holder = std::make_unique<HeldFile>(bulletin, c.share);
      step = "open";
      OutputFile file = OutputFile::open(bulletin);
      if (!holder) holder = std::make_unique<HeldFile>(bulletin, c.share);
      // A failure here leaves only the lambda, with step still "open" and no message; the checks
      // after it still run.
      ASSERT_TRUE(holder->held());
      file.write("today\r\n");
      step = "commit";
      file.commit();
      step = "";
    });
    EXPECT_EQ(step, c.stopsAt);
    EXPECT_EQ(message,
              c.stopsAt.empty() ? "" : "Permission denied (writing " + bulletin + ")");
    EXPECT_EQ(fileBytes(bulletin), c.stopsAt.empty() ? "today\r\n" : "yesterday\r\n");
    // No temporary file stays, whatever happened.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"DOORANSI.BBS"});
  }
}

TEST(FileSystemWin32, TellsTwoSpellingsOfOneFileApart) {
  ScratchDirectory scratch;
  writeFile(scratch / "CALLER.LOG", "x\r\n");
  writeFile(scratch / "OTHER.LOG", "x\r\n");
  ASSERT_TRUE(CreateDirectoryA((scratch / "SUB").c_str(), nullptr));

  // The reference identity that each other spelling is compared with. OTHER.LOG has the same bytes
  // as CALLER.LOG, so an identity drawn from contents would fail its case.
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
  // No identity is an ordinary answer, not a stop: a missing file and a device both give an empty
  // result, so callers must test it before comparing.
  EXPECT_FALSE(identifyFile(scratch / "MISSING.LOG").has_value());
  EXPECT_FALSE(identifyFile("NUL").has_value());

  // The identity taken from an open file must equal the one found by path, so that the two kinds
  // can be compared with each other.
  InputFile open = InputFile::open(scratch / "CALLER.LOG");
  ASSERT_TRUE(open.identity().has_value());
  EXPECT_EQ(*open.identity(), *log);
}

}  // namespace
}  // namespace quenlark
