// POSIX folders: chdir, and stat for what a path names.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool isRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace quenlark
