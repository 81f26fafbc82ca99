// POSIX folders: chdir, and stat for what a path names.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/folders.h"

namespace quenlark {

std::string workingFolder() {
  std::string folder(256, '\0');
  for (;;) {
    if (getcwd(folder.data(), folder.size()) != nullptr) {
      folder.resize(std::strlen(folder.c_str()));
      return folder;
    }
    if (errno != ERANGE || folder.size() > (1u << 20)) return "";
    folder.resize(folder.size() * 2);
  }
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
