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
  // Builds a small tree afresh for each test and makes it the working folder, so the relative
  // paths in the tests resolve inside it.
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "quenlark-walk-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so top_ is taken from the string only
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
    // The old working folder is kept as a descriptor, which TearDown needs to get back before it
    // removes the tree.
    previous_ = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(chdir(top_.c_str()), 0);
    ASSERT_EQ(mkdir("out", 0755), 0);
    ASSERT_EQ(mkdir("out/web", 0755), 0);
    close(open("out/web/DOORMONO.BBS", O_WRONLY | O_CREAT, 0644));
    close(open("plain", O_WRONLY | O_CREAT, 0644));
    // A relative target counts from the folder holding the link, here out, so this one leads to
    // out/web/DOORMONO.BBS.
    ASSERT_EQ(symlink("web/DOORMONO.BBS", "out/mono.bbs"), 0);
    // The folder out/web exists and only the last name is missing, so walking this link succeeds
    // with exists false.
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

// Keeps only the paths, in walk order, since struct stat has no equality to compare whole steps
// with.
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
  // A followed link gives way to its target: after outlink the walk is still in ".", enters out,
  // and so meets the next link as out/mono.bbs. ".." is entered like any other folder rather than
  // cancelled against the name before it, so out/web/../../plain records five folders.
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
    // A new WalkedPath for each case, because a walk appends to folders and links without clearing
    // them.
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
  // The walk first enters ".", then the absolute target makes it enter "/" as a second starting
  // folder.
  EXPECT_EQ(walked.folders[1].shown, "/");
  EXPECT_EQ(walked.folders.back().shown, top_ + "/out/web");
  struct stat expected;
  ASSERT_EQ(stat("out/web", &expected), 0);
  EXPECT_EQ(walked.folders.back().info.st_ino, expected.st_ino);
}

// The name missing behind dangling is an error only because x still waits after it; as the last
// name it would be accepted.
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
  // One byte over Linux's limit of 255 for a name; the error is not ENOENT, so the name is not
  // taken for a missing file.
  EXPECT_EQ(walkPath(std::string(256, 'n'), longName), ENAMETOOLONG);
}

TEST_F(PathWalk, FollowsAsManyLinksAsTheKernelAndNoMore) {
  // link0 -> link1 -> ... -> link39 -> plain: 40 links followed; one more
  // in front is a loop.
  for (int i = 0; i < 41; ++i) {
    std::string target = i == 39 ? "plain" : "chain" + std::to_string(i + 1);
    if (i == 40) target = "chain0";
    std::string name = i == 40 ? "chain-1" : "chain" + std::to_string(i);
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
  }
  WalkedPath forty;
  ASSERT_EQ(walkPath("chain0", forty), 0);
  EXPECT_TRUE(forty.exists);
  EXPECT_EQ(forty.name, "plain");
  EXPECT_EQ(forty.links.size(), 40u);
  WalkedPath fortyOne;
  // chain-1 counts as link 1 and chain39 as link 41, where the walk stops before reading its
  // target.
  EXPECT_EQ(walkPath("chain-1", fortyOne), ELOOP);
}

TEST_F(PathWalk, ReadsALongLinkTargetWhole) {
  // 292 bytes: past the first 256-byte read of the target.
  std::string target;
  // 143 times "./" is 286 bytes and "/plain" adds 6. Cut at 256 bytes, the target would name just
  // the folder ".", which the checks on name and inode would catch.
  for (int i = 0; i < 143; ++i) target += "./";
  target += "/plain";
  ASSERT_EQ(target.size(), 292u);
  ASSERT_EQ(symlink(target.c_str(), "long.link"), 0);
  WalkedPath walked;
  ASSERT_EQ(walkPath("long.link", walked), 0);
  EXPECT_TRUE(walked.exists);
  EXPECT_EQ(walked.name, "plain");
  struct stat expected;
  ASSERT_EQ(stat("plain", &expected), 0);
  EXPECT_EQ(walked.info.st_ino, expected.st_ino);
}

// The final slash leaves a "." waiting after the file's name, so the walk tries to enter the file
// as a folder.
TEST_F(PathWalk, AFileNamedWithASlashIsNoFolder) {
  // "mono.bbs/" must never reach the file mono.bbs.
  for (const char* path : {"plain/", "out/web/DOORMONO.BBS/", "out/mono.bbs/"}) {
    SCOPED_TRACE(path);
    WalkedPath walked;
    EXPECT_EQ(walkPath(path, walked), ENOTDIR);
  }
}

// Here the closing "." is looked up as the last name and found to be the folder itself; "/" has no
// names at all and gets a "." too.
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
