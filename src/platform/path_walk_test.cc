// Paths followed name by name: links, missing names, loops, what is shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/path_walk_linux.h"

namespace quenlark {
namespace {

// A folder of the test's own, made the working folder while the test runs.
class PathWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "quenlark-walk-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
    previous_ = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(chdir(top_.c_str()), 0);
    ASSERT_EQ(mkdir("out", 0755), 0);
    ASSERT_EQ(mkdir("out/web", 0755), 0);
    close(open("out/web/DOORMONO.BBS", O_WRONLY | O_CREAT, 0644));
    close(open("plain", O_WRONLY | O_CREAT, 0644));
    ASSERT_EQ(symlink("web/DOORMONO.BBS", "out/mono.bbs"), 0);
    ASSERT_EQ(symlink("out/web/NEW.BBS", "dangling"), 0);
    ASSERT_EQ(symlink("out", "outlink"), 0);
    ASSERT_EQ(symlink((top_ + "/out/web").c_str(), "absolute"), 0);
    ASSERT_EQ(symlink("loop.b", "loop.a"), 0);
    ASSERT_EQ(symlink("loop.a", "loop.b"), 0);
  }
  void TearDown() override {
    ASSERT_EQ(fchdir(previous_), 0);
    close(previous_);
    std::string remove = "rm -rf '" + top_ + "'";
    ASSERT_EQ(std::system(remove.c_str()), 0);
  }
  std::string top_;
  int previous_ = -1;
};

std::vector<std::string> shownOf(const std::vector<PathStep>& steps) {
  std::vector<std::string> shown;
  for (const PathStep& step : steps) shown.push_back(step.shown);
  return shown;
}

TEST_F(PathWalk, FollowsLinksToTheFileTheyName) {
  struct Case {
    const char* path;
    bool exists;
    const char* name;
    std::vector<std::string> folders;
    std::vector<std::string> links;
  };
  const std::vector<Case> cases = {
      {"plain", true, "plain", {"."}, {}},
      {"out/mono.bbs", true, "DOORMONO.BBS", {".", "out", "out/web"}, {"out/mono.bbs"}},
      {"dangling", false, "NEW.BBS", {".", "out", "out/web"}, {"dangling"}},
      {"outlink/mono.bbs",
       true,
       "DOORMONO.BBS",
       {".", "out", "out/web"},
       {"outlink", "out/mono.bbs"}},
      {"out//web/./DOORMONO.BBS", true, "DOORMONO.BBS", {".", "out", "out/web"}, {}},
      {"out/web/../../plain",
       true,
       "plain",
       {".", "out", "out/web", "out/web/..", "out/web/../.."},
       {}},
      {"missing.bbs", false, "missing.bbs", {"."}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WalkedPath walked;
    ASSERT_EQ(walkPath(c.path, walked), 0);
    EXPECT_EQ(walked.exists, c.exists);
    EXPECT_EQ(walked.name, c.name);
    EXPECT_EQ(shownOf(walked.folders), c.folders);
    EXPECT_EQ(shownOf(walked.links), c.links);
    EXPECT_GE(walked.folder, 0);
  }
}

TEST_F(PathWalk, AnAbsoluteLinkStartsAgainAtTheRoot) {
  WalkedPath walked;
  ASSERT_EQ(walkPath("absolute/DOORMONO.BBS", walked), 0);
  EXPECT_TRUE(walked.exists);
  EXPECT_EQ(walked.folders.front().shown, ".");
  EXPECT_EQ(walked.folders[1].shown, "/");
  EXPECT_EQ(walked.folders.back().shown, top_ + "/out/web");
  struct stat expected;
  ASSERT_EQ(stat("out/web", &expected), 0);
  EXPECT_EQ(walked.folders.back().info.st_ino, expected.st_ino);
}

TEST_F(PathWalk, StopsWithTheReason) {
  struct Case {
    const char* path;
    int error;
  };
  const std::vector<Case> cases = {
      {"loop.a", ELOOP},
      {"nodir/mono.bbs", ENOENT},
      {"plain/mono.bbs", ENOTDIR},
      {"dangling/x", ENOENT},
      {"", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WalkedPath walked;
    EXPECT_EQ(walkPath(c.path, walked), c.error);
  }
  WalkedPath longName;
  EXPECT_EQ(walkPath(std::string(256, 'n'), longName), ENAMETOOLONG);
}

TEST_F(PathWalk, AFolderNamedWithASlashIsStillAFolder) {
  for (const char* path : {"out/", "out/web/", "/", "."}) {
    SCOPED_TRACE(path);
    WalkedPath walked;
    ASSERT_EQ(walkPath(path, walked), 0);
    EXPECT_TRUE(walked.exists);
    EXPECT_TRUE(S_ISDIR(walked.info.st_mode));
  }
}

}  // namespace
}  // namespace quenlark
