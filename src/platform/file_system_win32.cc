// Windows files: DOS-style paths used exactly as they stand, block reads,
// bulletins put in place by ReplaceFileW (an old one) or MoveFileExW (a new
// one), Windows error codes mapped to the board's messages.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/file_messages.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/keyboard.h"
#include "platform/run_stopped.h"

namespace quenlark {

namespace {

// Kernel handles carry meaning in their low 32 bits only (so 32- and 64-bit
// programs can share them), and INVALID_HANDLE_VALUE sign-extends from -1:
// the int the interface keeps holds a handle whole.
int toDescriptor(HANDLE handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}
HANDLE toHandle(int descriptor) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor));
}
constexpr int kNoHandle = -1;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile and WriteFile take a DWORD count; stay well inside it.
constexpr size_t kLargestTransfer = size_t{1} << 30;

// The setting files are code page 437 text, as a DOS program read them: the
// file functions take path bytes in the OEM code page, not the ANSI one.
void useOemFileNames() {
  static const bool once = (SetFileApisToOEM(), true);
  (void)once;
}

// The path in UTF-16 for the wide calls, read in the OEM code page as the
// narrow calls read it.
std::wstring widePath(const std::string& path) {
  const int size = static_cast<int>(path.size());
  int length = MultiByteToWideChar(CP_OEMCP, 0, path.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, path.data(), size, wide.data(), length);
  return wide;
}

// The path from the drive down: Wine's ReplaceFileW wants to see the folder
// of a bare name ("MONO.BBS" fails, ".\MONO.BBS" is replaced).
std::wstring fullWidePath(const std::string& path) {
  std::wstring wide = widePath(path);
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  full.resize(length);
  return full;
}

// The directory part of a path with its last separator ("C:\BBS\"), the
// drive alone for a drive-relative name ("C:"), or nothing for a bare name.
std::string directoryPrefix(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  if (cut != std::string::npos) return path.substr(0, cut + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return "";
}

bool parentMissing(const std::string& path) {
  std::string directory = directoryPrefix(path);
  if (directory.empty()) return false;  // the working directory
  DWORD attributes = GetFileAttributesA(directory.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

[[noreturn]] void failWith(DWORD errorCode, FileOperation operation,
                           const std::string& path, std::string_view folder = {}) {
  bool missing = errorCode == ERROR_FILE_NOT_FOUND && parentMissing(path);
  throw RunStopped::failure(describeFileFailure(
      fileFailureMessage(static_cast<int>(errorCode), operation, missing), operation,
      path, folder));
}

std::optional<FileIdentity> identityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info)) {
    return std::nullopt;
  }
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The last-write time of an open file, in 100-nanosecond steps; 0 where it
// cannot be read.
std::uint64_t lastWriteTime(HANDLE handle) {
  FILETIME written;
  if (!GetFileTime(handle, nullptr, nullptr, &written)) return 0;
  return (std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
}

// The file a bulletin path finally names when it is a symbolic link (or
// another reparse point); the path itself otherwise.
std::string resolveTarget(const std::string& path, HANDLE opened) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  char resolved[MAX_PATH * 4];
  DWORD length =
      GetFinalPathNameByHandleA(opened, resolved, sizeof resolved, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof resolved) return path;
  return std::string(resolved, length);
}

// A new file beside `target`, for the bulletin until it is complete.
HANDLE createTemporaryBeside(const std::string& target, const std::string& path,
                             std::string& temporary) {
  const std::string prefix = directoryPrefix(target) + ".quenlark-" +
                             std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = prefix + std::to_string(attempt) + ".tmp";
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      failWith(error, FileOperation::kOpenForWriting, path);
    }
  }
  failWith(ERROR_ACCESS_DENIED, FileOperation::kOpenForWriting, path);
}

// 0 when `path` may give way to a new file, or the reason it may not. The
// replacement removes the old name, which a program holding the file
// without sharing it for deletion (one that denies others writing does so
// too) does not allow: a sharing violation. Asked for deletion only, so the
// file is not opened for writing.
DWORD replacementRefused(const std::wstring& path) {
  HANDLE probe = CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(probe);
  return 0;
}

// Whether the existing bulletin `target` may be replaced, asked before a
// byte is written; returns the attributes the new file keeps.
DWORD replaceableAttributes(const std::string& target, const std::string& path) {
  constexpr FileOperation kOpen = FileOperation::kOpenForWriting;
  const std::wstring wide = widePath(target);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) failWith(GetLastError(), kOpen, path);
  // A read-only file stays as it is, as on the board's own system.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
    failWith(ERROR_ACCESS_DENIED, kOpen, path);
  if (DWORD refused = replacementRefused(wide)) failWith(refused, kOpen, path);
  return attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
}

// Puts the complete temporary file in the place of `target`; returns 0 or
// the Windows error code. An old file is replaced by ReplaceFileW, which
// keeps its attributes and security descriptor; a new one is moved in, so
// it has what any new file in that folder has.
DWORD putInPlace(const std::string& temporary, const std::string& target) {
  const std::wstring from = fullWidePath(temporary);
  const std::wstring to = fullWidePath(target);
  if (GetFileAttributesW(to.c_str()) == INVALID_FILE_ATTRIBUTES &&
      GetLastError() == ERROR_FILE_NOT_FOUND) {
    // Write-through: the new name is on the disk when the move returns.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    DWORD error = GetLastError();
    // Another program made the file meanwhile: it is replaced as an old one.
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return error;
  }
  // Asked again, as another program may have opened the file since: a
  // ReplaceFileW refused on this ground leaves, under Wine, a file of its
  // own making in the folder.
  if (DWORD refused = replacementRefused(to)) return refused;
  // No backup name: the new file then takes the old one's name in one step.
  if (ReplaceFileW(to.c_str(), from.c_str(), nullptr, 0, nullptr, nullptr)) return 0;
  DWORD error = GetLastError();
  // The old file is gone but the new one kept its temporary name: move it on.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
      MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return error;
}

}  // namespace

// ---- InputFile ----

InputFile::InputFile(int descriptor, std::string path)
    : descriptor_(descriptor), path_(std::move(path)) {}

InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, kNoHandle)),
      path_(std::move(other.path_)),
      size_(other.size_),
      modified_(other.modified_),
      consumed_(other.consumed_) {}

InputFile::~InputFile() { close(); }

InputFile InputFile::open(const std::string& path, bool nameFolder) {
  checkPathGiven(path, FileOperation::kOpenForReading);
  useOemFileNames();
  // Others may go on writing: the board appends to its caller log while we
  // read. A directory cannot be opened this way ("access denied").
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    failWith(error, FileOperation::kOpenForReading, path,
             nameFolder ? workingFolder() : std::string());
  }
  InputFile opened(toDescriptor(file), path);
  LARGE_INTEGER size;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
      size.QuadPart >= 0) {
    opened.size_ = static_cast<std::uint64_t>(size.QuadPart);
    opened.modified_ = lastWriteTime(file);
  }
  return opened;
}

size_t InputFile::readBlock(char* buffer, size_t capacity) {
  // A file on disk ends where it ended at the open: what a board appends
  // meanwhile is the next run's.
  if (size_)
    capacity = static_cast<size_t>(std::min<std::uint64_t>(capacity, *size_ - consumed_));
  if (capacity == 0) return 0;
  DWORD got = 0;
  DWORD wanted = static_cast<DWORD>(std::min(capacity, kLargestTransfer));
  if (ReadFile(toHandle(descriptor_), buffer, wanted, &got, nullptr)) {
    consumed_ += got;
    return got;
  }
  DWORD error = GetLastError();
  // The end of a file, or of a pipe whose writer has gone.
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
  failWith(error, FileOperation::kRead, path_);
}

std::optional<std::uint64_t> InputFile::sizeForReadsAt() {
  if (descriptor_ == kNoHandle) return std::nullopt;
  return size_;
}

InputChange InputFile::changeSinceOpen() const {
  if (!size_ || descriptor_ == kNoHandle) return InputChange::kNone;
  HANDLE file = toHandle(descriptor_);
  LARGE_INTEGER now;
  if (!GetFileSizeEx(file, &now) || now.QuadPart < 0) return InputChange::kNone;
  auto size = static_cast<std::uint64_t>(now.QuadPart);
  if (size < *size_) return InputChange::kShrank;
  if (size == *size_ && lastWriteTime(file) != modified_) return InputChange::kRewritten;
  if (identifyFile(path_) != identityOf(file)) return InputChange::kReplaced;
  return size > *size_ ? InputChange::kGrew : InputChange::kNone;
}

// A read at an offset on a handle opened for synchronous reads: the offset
// in the OVERLAPPED, which several threads may each give their own. Such a
// read moves the handle's file pointer too, which is put back, so a log
// sampled at its start and then read in order is read from where it was
// (its start), not from after the sample.
size_t InputFile::readAt(std::uint64_t offset, char* buffer, size_t capacity) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  DWORD wanted = static_cast<DWORD>(std::min(capacity, kLargestTransfer));
  HANDLE file = toHandle(descriptor_);
  LARGE_INTEGER here = {};
  const bool placed = SetFilePointerEx(file, LARGE_INTEGER{}, &here, FILE_CURRENT) != 0;
  const bool done = ReadFile(file, buffer, wanted, &got, &at) != 0;
  const DWORD error = done ? 0 : GetLastError();
  if (placed) SetFilePointerEx(file, here, nullptr, FILE_BEGIN);
  if (done) return got;
  if (error == ERROR_HANDLE_EOF) return 0;
  failWith(error, FileOperation::kRead, path_);
}

std::optional<FileIdentity> InputFile::identity() const {
  if (descriptor_ == kNoHandle) return std::nullopt;
  return identityOf(toHandle(descriptor_));
}

void InputFile::close() {
  if (descriptor_ != kNoHandle) CloseHandle(toHandle(descriptor_));
  descriptor_ = kNoHandle;
}

// ---- OutputFile ----

OutputFile::OutputFile(OutputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, kNoHandle)),
      path_(std::move(other.path_)),
      targetPath_(std::move(other.targetPath_)),
      temporaryPath_(std::exchange(other.temporaryPath_, std::string())),
      buffer_(std::move(other.buffer_)),
      prepared_(other.prepared_) {}

OutputFile::~OutputFile() { discard(); }

OutputFile OutputFile::open(const std::string& path) {
  constexpr FileOperation kOpen = FileOperation::kOpenForWriting;
  checkPathGiven(path, kOpen);
  useOemFileNames();

  std::string target = path;
  DWORD kept = 0;
  // Opened without any access: this neither writes the old file nor meets
  // another program's share mode; it only tells what stands at the path.
  HANDLE existing = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) failWith(error, kOpen, path);
    // A new bulletin: try the name itself now (its length, its characters,
    // a reserved device name), not only at the final move. The trial file
    // goes when its handle closes.
    HANDLE trial =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (trial == INVALID_HANDLE_VALUE) failWith(GetLastError(), kOpen, path);
    CloseHandle(trial);
  } else if (GetFileType(existing) != FILE_TYPE_DISK) {
    // A device (NUL, CON, PRN, COM1) or a named pipe: written in place.
    CloseHandle(existing);
    HANDLE device = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) failWith(GetLastError(), kOpen, path);
    return OutputFile(toDescriptor(device), path, path, "");
  } else {
    target = resolveTarget(path, existing);
    CloseHandle(existing);
    kept = replaceableAttributes(target, path);
  }

  std::string temporary;
  HANDLE file = createTemporaryBeside(target, path, temporary);
  // ReplaceFileW keeps the old file's security; these the new one takes
  // from the start, as not every file system's ReplaceFileW carries them.
  if (kept != 0) SetFileAttributesW(widePath(temporary).c_str(), kept);
  return OutputFile(toDescriptor(file), path, target, temporary);
}

OutputForecast forecastOutputFile(const std::string& path) {
  constexpr FileOperation kOpen = FileOperation::kOpenForWriting;
  OutputForecast forecast;
  try {
    checkPathGiven(path, kOpen);
    useOemFileNames();
    // The steps of OutputFile::open, short of making a file.
    HANDLE existing = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) failWith(error, kOpen, path);
      // The run's trial file, without making it: a name ending in a
      // separator names no file, which CREATE_NEW refuses as a bad name
      // (the folder before it exists, or the open above had said so).
      if (path.back() == '\\' || path.back() == '/')
        failWith(ERROR_INVALID_NAME, kOpen, path);
      if (parentMissing(path)) failWith(ERROR_PATH_NOT_FOUND, kOpen, path);
    } else if (GetFileType(existing) != FILE_TYPE_DISK) {
      CloseHandle(existing);
      forecast.stream = true;
    } else {
      std::string target = resolveTarget(path, existing);
      CloseHandle(existing);
      replaceableAttributes(target, path);
    }
  } catch (const RunStopped& stop) {
    forecast.failure = stop;
  }
  return forecast;
}

// With `breakable`, a device or a pipe that takes the bytes slowly still
// lets the break key stop the run between two pieces.
void OutputFile::flush(bool breakable) {
  const char* next = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0) {
    DWORD put = 0;
    DWORD chunk = static_cast<DWORD>(std::min(left, kLargestTransfer));
    if (!WriteFile(toHandle(descriptor_), next, chunk, &put, nullptr)) {
      failWith(GetLastError(), FileOperation::kWrite, path_);
    }
    // A disk that stores nothing more is full.
    if (put == 0) failWith(ERROR_DISK_FULL, FileOperation::kWrite, path_);
    next += put;
    left -= put;
    if (left > 0 && breakable) checkBreakKey();
  }
  buffer_.clear();
}

// The new file written whole, flushed to the disk and closed under its
// temporary name; a device takes its bytes now.
void OutputFile::prepare() {
  if (prepared_) return;
  flush(true);
  HANDLE file = toHandle(descriptor_);
  if (!temporaryPath_.empty() && !FlushFileBuffers(file)) {
    failWith(GetLastError(), FileOperation::kWrite, path_);
  }
  descriptor_ = kNoHandle;
  if (!CloseHandle(file)) failWith(GetLastError(), FileOperation::kWrite, path_);
  prepared_ = true;
}

void OutputFile::commit() {
  prepare();
  if (temporaryPath_.empty()) return;
  // On a failure the destructor removes the temporary file.
  if (DWORD error = putInPlace(temporaryPath_, targetPath_)) {
    failWith(error, FileOperation::kWrite, path_);
  }
  temporaryPath_.clear();
}

bool OutputFile::sameTarget(const OutputFile& other) const {
  if (temporaryPath_.empty() || other.temporaryPath_.empty()) return false;
  std::wstring mine = fullWidePath(targetPath_), theirs = fullWidePath(other.targetPath_);
  return CompareStringOrdinal(mine.data(), static_cast<int>(mine.size()), theirs.data(),
                              static_cast<int>(theirs.size()), TRUE) == CSTR_EQUAL;
}

void OutputFile::discard() noexcept {
  if (descriptor_ != kNoHandle) CloseHandle(toHandle(descriptor_));
  descriptor_ = kNoHandle;
  if (!temporaryPath_.empty()) DeleteFileA(temporaryPath_.c_str());
  temporaryPath_.clear();
}

// ---- identity ----

std::optional<FileIdentity> identifyFile(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  useOemFileNames();
  // No access asked: only the file's identity is read.
  HANDLE file = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = identityOf(file);
  CloseHandle(file);
  return identity;
}

}  // namespace quenlark
