// Windows folders: SetCurrentDirectory, and the attributes of a new file's
// folder (a folder's read-only attribute does not stop new files in it).
#include <windows.h>

#include "platform/folders.h"

namespace quenlark {

namespace {

std::string folderOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  if (cut != std::string::npos) {
    // A root keeps its separator: "\" and "C:\", not the drive's own folder.
    bool root = cut == 0 || (cut == 2 && path[1] == ':');
    return path.substr(0, root ? cut + 1 : cut);
  }
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return ".";
}

}  // namespace

std::string workingFolder() {
  DWORD length = GetCurrentDirectoryA(0, nullptr);
  if (length == 0) return "";
  std::string folder(length, '\0');
  length = GetCurrentDirectoryA(length, folder.data());
  if (length == 0 || length >= folder.size()) return "";
  folder.resize(length);
  return folder;
}

std::string enterFolder(const std::string& path) {
  if (SetCurrentDirectoryA(path.c_str())) return "";
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return "no such folder";
    case ERROR_DIRECTORY:
      return "not a folder";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    default:
      return "it cannot be entered";
  }
}

NewFilePlace newFilePlace(const std::string& path) {
  DWORD attributes =
      path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return NewFilePlace::kNamesAFolder;
  }
  attributes = GetFileAttributesA(folderOf(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return NewFilePlace::kFolderMissing;
  }
  return NewFilePlace::kWritable;
}

bool isRegularFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace quenlark
