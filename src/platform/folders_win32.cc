// Windows folders: SetCurrentDirectory, and the attributes of what a path
// names.
#include <windows.h>

#include "platform/file_messages.h"
#include "platform/folders.h"

namespace quenlark {

// Asks for the size first, then fills a string of that size; any failure gives an empty string.
std::string workingFolder() {
  DWORD length = GetCurrentDirectoryA(0, nullptr);
  if (length == 0) return "";
  std::string folder(length, '\0');
  length = GetCurrentDirectoryA(length, folder.data());
  // The first call counts the terminating null, a successful second one does not: for `C:\Temp`, 8
  // and then 7. A result of 8 or more means the folder changed to a longer one in between.
  if (length == 0 || length >= folder.size()) return "";
  folder.resize(length);
  return folder;
}

bool isRelativePath(const std::string& path) {
  if (path.starts_with('\\') || path.starts_with('/')) return false;
  // Any drive prefix counts as not relative, even `C:notes.txt` with no slash.
  return !(path.size() >= 2 && path[1] == ':');
}

std::string missingPathHint(const std::string&) { return ""; }

std::string writeRefusalHint(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // Only an existing file with the read-only bit gets the hint.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    return "";
  }
  return "the file is read-only; allow writing it with attrib -r " + printablePath(path);
}

// Returns an empty string on success, else the reason; the change holds for the whole process.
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

std::string missingFolder(const std::string& path) {
  // Each folder on the way, from the first after a drive or a root.
  size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  while (start < path.size() && (path[start] == '\\' || path[start] == '/')) ++start;
  for (size_t end = path.find_first_of("\\/", start); end != std::string::npos;
       end = path.find_first_of("\\/", end + 1)) {
    std::string folder = path.substr(0, end);
    if (GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    DWORD error = GetLastError();
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return missing ? folder : std::string();
  }
  return "";
}

// A drive, a backslash and a blank mean here what a DOS sysop means by them.
std::string foreignPathAdvice(const std::string&) { return ""; }

bool isFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Names are the same in any capitals here.
std::string nameInOtherCapitals(const std::string&) { return ""; }

// False also when the attributes cannot be read.
bool isRegularFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace quenlark
