// POSIX folders: chdir, stat for what a path names, and the words for a path
// not found or a bulletin refused.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_messages.h"
#include "platform/folders.h"
#include "platform/growing_buffer_posix.h"

namespace quenlark {

std::string workingFolder() {
  std::string folder;
  auto get = [](char* buffer, size_t size) -> ssize_t {
    if (getcwd(buffer, size) == nullptr) return -1;
    return static_cast<ssize_t>(std::strlen(buffer));
  };
  if (callWithGrowingBuffer(256, get, folder) != 0) return "";
  return folder;
}

bool isRelativePath(const std::string& path) { return !path.starts_with('/'); }

std::string missingPathHint(const std::string& path) {
  // A drive letter's path has no POSIX spelling to suggest: "C:/BBS" would
  // name a folder "C:" in the board folder.
  bool drive = path.size() >= 2 && path[1] == ':';
  if (drive) {
    std::string advice = foreignPathAdvice(path);
    if (!advice.empty()) return "the path " + advice;
  }
  if (path.find('\\') == std::string::npos) return "";
  std::string slashed = path;
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  return "\\ is part of a name here, not a folder separator; write the path as " +
         printablePath(slashed);
}

std::string writeRefusalHint(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return "";
  // No write permission for anyone: read-only, even to root, which a run
  // refuses to let write what its owner may not.
  bool noWriter = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (noWriter || (info.st_uid == geteuid() && (info.st_mode & S_IWUSR) == 0)) {
    return "the file is read-only; allow writing it with chmod u+w " +
           printablePath(path);
  }
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return "";
  return "this user may not write the file; let it (chmod, chown), or run as the "
         "file's owner";
}

std::string enterFolder(const std::string& path) {
  if (chdir(path.c_str()) == 0) return "";
  switch (errno) {
    case ENOENT:
      return "no such folder";
    case ENOTDIR:
      return "not a folder";
    case EACCES:
      return "permission denied";
    case ELOOP:
      return "its links form a loop";
    default:
      return std::strerror(errno);
  }
}

std::string missingFolder(const std::string& path) {
  // Each folder on the way, from the first: the one that is not there.
  for (size_t end = path.find('/', 1); end != std::string::npos;
       end = path.find('/', end + 1)) {
    std::string folder = path.substr(0, end);
    struct stat info;
    if (stat(folder.c_str(), &info) == 0) continue;
    return errno == ENOENT ? folder : std::string();
  }
  return "";
}

std::string foreignPathAdvice(const std::string& path) {
  bool drive = path.size() >= 2 && path[1] == ':' &&
               ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive) {
    // The name after the last separator, as a DOS board folder holds it.
    size_t last = path.find_last_of("\\/");
    std::string name = path.substr(last == std::string::npos ? 2 : last + 1);
    std::string example =
        name.empty() ? ""
                     : " (" + printablePath(name) + " for a file in the board folder)";
    return "begins with a drive letter, and there are no drives here: write the path "
           "of the file on this system, absolute from / or relative to the board "
           "folder" +
           example;
  }
  bool backslash = path.find('\\') != std::string::npos;
  bool blank = !path.empty() && (path.front() == ' ' || path.back() == ' ');
  if (!backslash && !blank) return "";
  std::string meant = path;
  for (char& c : meant) {
    if (c == '\\') c = '/';
  }
  size_t first = meant.find_first_not_of(' ');
  meant = first == std::string::npos
              ? std::string()
              : meant.substr(first, meant.find_last_not_of(' ') - first + 1);
  bool leading = blank && path.front() == ' ', trailing = blank && path.back() == ' ';
  std::string blanks = leading && trailing ? "blanks at both ends"
                       : leading           ? "a blank at its start"
                                           : "a blank at its end";
  std::string why =
      backslash && blank
          ? "holds a backslash and " + blanks + ", which here are part of the file name"
      : backslash ? std::string(
                        "holds a backslash, which here is part of a file name, "
                        "not a folder separator")
                  : "has " + blanks + ", which here " +
                        (leading && trailing ? "are" : "is") + " part of the file name";
  return why + ", so it names another file: write it as " + printablePath(meant);
}

bool isFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string nameInOtherCapitals(const std::string& name) {
  DIR* folder = opendir(".");
  if (folder == nullptr) return "";
  auto lower = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  std::string found;
  while (const dirent* entry = readdir(folder)) {
    std::string entryName = entry->d_name;
    if (entryName != name && lower(entryName) == lower(name)) {
      found = entryName;
      break;
    }
  }
  closedir(folder);
  return found;
}

bool isRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace quenlark
