// Walking a path name by name through open folders, so what was checked on
// the way is what is written into, however the names change meanwhile.
// Linux: folders held open with O_PATH, and the ACL read as the
// system.posix_acl_access attribute. A BSD or macOS port opens each folder
// with O_SEARCH or O_RDONLY | O_DIRECTORY and reads the ACL with acl_get_fd.
#include "platform/path_walk_linux.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <utility>

#include "platform/growing_buffer_posix.h"

namespace quenlark {

namespace {

// As many links as the kernel itself follows in one path.
constexpr int kMaxLinksFollowed = 40;

// The names of `text`, in order; a final slash adds ".", so a folder
// named with one is still a folder.
std::deque<std::string> namesOf(const std::string& text) {
  std::deque<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t slash = text.find('/', start);
    if (slash == std::string::npos) slash = text.size();
    if (slash > start) names.emplace_back(text, start, slash - start);
    start = slash + 1;
  }
  if (!text.empty() && text.back() == '/' && !names.empty()) names.emplace_back(".");
  return names;
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The target of the link `name` in `folder`, whatever its length.
int readLink(int folder, const std::string& name, std::string& target) {
  // A target that fills the buffer may have been cut short.
  auto read = [&](char* buffer, size_t size) -> ssize_t {
    ssize_t got = readlinkat(folder, name.c_str(), buffer, size);
    if (got >= 0 && static_cast<size_t>(got) == size) {
      errno = ERANGE;
      return -1;
    }
    return got;
  };
  return callWithGrowingBuffer(256, read, target);
}

}  // namespace

WalkedPath::~WalkedPath() {
  if (folder >= 0) close(folder);
}

int WalkedPath::releaseFolder() { return std::exchange(folder, -1); }

std::string accessListOf(int descriptor) {
  std::string value;
  auto get = [&](char* buffer, size_t size) {
    return fgetxattr(descriptor, "system.posix_acl_access", buffer, size);
  };
  if (callWithGrowingBuffer(128, get, value) != 0) return {};
  return value;
}

namespace {

// One walk: the folder it stands in (held in `walked`), the path that
// reached it, and the names still to follow.
class PathWalk {
 public:
  PathWalk(WalkedPath& walked, bool accessLists)
      : walked_(walked), accessLists_(accessLists) {}

  int run(const std::string& path) {
    if (int error = start(path.front() == '/')) return error;
    followNext(path);
    while (!names_.empty()) {
      std::string name = std::move(names_.front());
      names_.pop_front();
      bool last = names_.empty();
      if (name == "." && !last) continue;
      std::string reached = joined(here_, name);
      struct stat info;
      if (fstatat(walked_.folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || !last) return errno;
        arrive(std::move(name), std::move(reached), nullptr);
        return 0;
      }
      if (S_ISLNK(info.st_mode)) {
        if (int error = followLink(name, std::move(reached), info)) return error;
      } else if (last) {
        arrive(std::move(name), std::move(reached), &info);
        return 0;
      } else if (int error = descend(name, std::move(reached), info)) {
        return error;
      }
    }
    return ENOENT;  // not reached: the last name always ends the walk
  }

 private:
  // From "/" or from the working folder.
  int start(bool absolute) {
    int folder = open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return errno;
    here_.assign(1,
                 absolute ? '/' : '.');  // not = "/": GCC 12 warns falsely (-Wrestrict)
    enter(folder);
    return 0;
  }

  // The names of `path` to follow before those still waiting ("." for none).
  void followNext(const std::string& path) {
    std::deque<std::string> more = namesOf(path);
    if (more.empty()) more.emplace_back(".");
    names_.insert(names_.begin(), more.begin(), more.end());
  }

  // Makes `folder` the one the walk stands in, met by the path `here_`.
  void enter(int folder) {
    if (walked_.folder >= 0) close(walked_.folder);
    walked_.folder = folder;
    PathStep step{here_, {}, {}};
    fstat(folder, &step.info);
    if (accessLists_) {
      // An O_PATH descriptor carries no attributes: the folder opened to read.
      int readable = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (readable >= 0) {
        step.accessList = accessListOf(readable);
        close(readable);
      }
    }
    walked_.folders.push_back(std::move(step));
  }

  // A symbolic link: noted, and its target's names followed first, from "/"
  // when the target is absolute.
  int followLink(const std::string& name, std::string reached, const struct stat& info) {
    if (++linksFollowed_ > kMaxLinksFollowed) return ELOOP;
    walked_.links.push_back(PathStep{std::move(reached), info, {}});
    std::string target;
    if (int error = readLink(walked_.folder, name, target)) return error;
    if (target.empty()) return ENOENT;
    followNext(target);
    if (target.front() == '/') return start(true);
    return 0;
  }

  // A folder on the way, entered.
  int descend(const std::string& name, std::string reached, const struct stat& info) {
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    int next = openat(walked_.folder, name.c_str(),
                      O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return errno;
    here_ = std::move(reached);
    enter(next);
    return 0;
  }

  // The last name, the file itself (`info`), or missing (null).
  void arrive(std::string name, std::string reached, const struct stat* info) {
    walked_.name = std::move(name);
    walked_.shown = std::move(reached);
    walked_.exists = info != nullptr;
    if (info != nullptr) walked_.info = *info;
  }

  WalkedPath& walked_;
  const bool accessLists_;
  std::string here_;  // the path that reached the folder the walk stands in
  std::deque<std::string> names_;
  int linksFollowed_ = 0;
};

}  // namespace

int walkPath(const std::string& path, WalkedPath& walked, bool accessLists) {
  if (path.empty()) return ENOENT;
  return PathWalk(walked, accessLists).run(path);
}

}  // namespace quenlark
