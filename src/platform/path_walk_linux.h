// A path followed one name at a time, symbolic links included, to the folder
// that holds the file it names: an open folder to create or replace the file
// in, and every folder and link met on the way (for the root rule).
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace quenlark {

// A folder or a symbolic link met on the way, with the path it was met by.
struct PathStep {
  std::string shown;  // "." for the board folder, "out", "/srv/bbs", ...
  struct stat info;
  std::string accessList;  // a folder's raw POSIX ACL, when asked for
};

class WalkedPath {
 public:
  WalkedPath() = default;
  WalkedPath(const WalkedPath&) = delete;
  WalkedPath& operator=(const WalkedPath&) = delete;
  ~WalkedPath();

  // Hands the open folder over to the caller, who closes it.
  int releaseFolder();

  int folder = -1;      // the folder that holds the file (O_PATH)
  std::string name;     // the file's name in `folder`
  std::string shown;    // the file as reached, for messages
  bool exists = false;  // `info` holds the file itself (not a link)
  struct stat info = {};
  std::vector<PathStep> folders;  // from the first one to `folder`
  std::vector<PathStep> links;    // every symbolic link followed
};

// Follows `path` from the working folder (or "/" when absolute). The last
// name may be missing, also as the target of a link, as the shell's ">"
// creates it. Returns 0, or the errno that stopped the walk (ELOOP for a
// chain of links that never ends, ENOENT or ENOTDIR for a missing folder).
// With `accessLists`, each folder's ACL is read on the way (root may read
// every folder; others might not).
int walkPath(const std::string& path, WalkedPath& walked, bool accessLists = false);

// The raw POSIX access ACL of an open file or folder; empty for none.
std::string accessListOf(int descriptor);

}  // namespace quenlark
