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
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t got = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (got < 0) return errno;
    if (static_cast<size_t>(got) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(got));
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

WalkedPath::~WalkedPath() {
  if (folder >= 0) close(folder);
}

int WalkedPath::releaseFolder() { return std::exchange(folder, -1); }

std::string accessListOf(int descriptor) {
  std::string value(128, '\0');
  for (;;) {
    ssize_t got =
        fgetxattr(descriptor, "system.posix_acl_access", value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return value;
    }
    if (errno != ERANGE) return {};
    value.resize(value.size() * 4);
  }
}

int walkPath(const std::string& path, WalkedPath& walked, bool accessLists) {
  if (path.empty()) return ENOENT;
  auto enter = [&walked, accessLists](int next, std::string shown) {
    if (walked.folder >= 0) close(walked.folder);
    walked.folder = next;
    PathStep step{std::move(shown), {}, {}};
    fstat(next, &step.info);
    if (accessLists) {
      // An O_PATH descriptor carries no attributes: the folder opened to read.
      int readable = openat(next, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (readable >= 0) {
        step.accessList = accessListOf(readable);
        close(readable);
      }
    }
    walked.folders.push_back(std::move(step));
  };
  auto openRoot = [&enter](bool absolute) {
    int root = open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return errno;
    enter(root, absolute ? "/" : ".");
    return 0;
  };

  if (int error = openRoot(path.front() == '/')) return error;
  std::string here = path.front() == '/' ? "/" : ".";
  std::deque<std::string> names = namesOf(path);
  if (names.empty()) names.emplace_back(".");
  int linksFollowed = 0;
  while (!names.empty()) {
    std::string name = std::move(names.front());
    names.pop_front();
    bool last = names.empty();
    if (name == "." && !last) continue;
    struct stat info;
    if (fstatat(walked.folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !last) return errno;
      walked.name = std::move(name);
      walked.shown = joined(here, walked.name);
      walked.exists = false;
      return 0;
    }
    std::string reached = joined(here, name);
    if (S_ISLNK(info.st_mode)) {
      if (++linksFollowed > kMaxLinksFollowed) return ELOOP;
      walked.links.push_back(PathStep{reached, info, {}});
      std::string target;
      if (int error = readLink(walked.folder, name, target)) return error;
      if (target.empty()) return ENOENT;
      std::deque<std::string> more = namesOf(target);
      if (more.empty()) more.emplace_back(".");
      names.insert(names.begin(), more.begin(), more.end());
      if (target.front() == '/') {
        if (int error = openRoot(true)) return error;
        here.assign(1, '/');  // not = "/": GCC 12 warns falsely (-Wrestrict)
      }
      continue;
    }
    if (last) {
      walked.name = std::move(name);
      walked.shown = std::move(reached);
      walked.exists = true;
      walked.info = info;
      return 0;
    }
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    int next = openat(walked.folder, name.c_str(),
                      O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return errno;
    enter(next, reached);
    here = std::move(reached);
  }
  return ENOENT;  // not reached: the last name always ends the walk
}

}  // namespace quenlark
