// Tests of a failure's message with where its path came from.
#include "run/failure_origin.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/conventions.h"
#include "platform/folders.h"
#include "text/stop_message_testing.h"

namespace quenlark {
namespace {

// The folders named here (logs, out) are none of the test's working folder.
TEST(FailureOrigin, AddsTheLineOfQuenlarkCfgAndTheFolder) {
  const std::string folder = workingFolder();
  const std::string noFolders =
      ", and Quenlark makes no folders: make it, or correct the path";
  const std::string log = "logs/CALLERS.LOG", mono = "out/DOORMONO.BBS";
  const std::string absolute = kSlashHelp ? "C:\\BBS\\CALLER.LOG" : "/var/bbs/CALLER.LOG";
  const std::string spaced = " log";
  const struct {
    const char* name;
    std::string message;
    ConfiguredPath origin;
    std::string located;
  } cases[] = {
      {"a caller log not found",
       "File not found (reading logs/CALLERS.LOG)",
       {3, "the caller log", log},
       "File not found (reading logs/CALLERS.LOG, the caller log named on line 3 of "
       "quenlark.cfg, in " +
           folder + "): the folder logs does not exist" + noFolders},
      {"a bulletin's folder missing",
       "Path not found (writing out/DOORMONO.BBS)",
       {4, "the MONO bulletin", mono},
       "Path not found (writing out/DOORMONO.BBS, the MONO bulletin named on line 4 of "
       "quenlark.cfg, in " +
           folder + "): the folder out does not exist" + noFolders},
      {"an absolute path names no folder",
       "File not found (reading " + absolute + ")",
       {3, "the caller log", absolute},
       "File not found (reading " + absolute +
           ", the caller log named on line 3 of quenlark.cfg): the folder " +
           absolute.substr(0, absolute.size() - 11) + " does not exist" + noFolders},
      {"a path shown in quotes",
       "File not found (reading \" log\")",
       {3, "the caller log", spaced},
       "File not found (reading \" log\", the caller log named on line 3 of "
       "quenlark.cfg, in " +
           folder + ")"},
      {"words after the parenthesis stay after it",
       "Bad file name (writing out/DOORMONO.BBS): its symbolic links form a loop",
       {4, "the MONO bulletin", mono},
       "Bad file name (writing out/DOORMONO.BBS, the MONO bulletin named on line 4 of "
       "quenlark.cfg, in " +
           folder + "): its symbolic links form a loop"},
      {"a message naming another path is kept",
       "Device I/O error (reading elsewhere)",
       {3, "the caller log", log},
       "Device I/O error (reading elsewhere)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(locatedFailure(c.message, c.origin), c.located);
  }
}

// An empty line of quenlark.cfg is named as one; a folder where a file
// belongs is named as a folder.
TEST(FailureOrigin, AnEmptyLineAndAFolderAreSaidToBeSo) {
  const std::string empty, here = ".";
  EXPECT_EQ(
      locatedFailure("Bad file name or number (reading )", {3, "the caller log", empty}),
      "Bad file name or number: line 3 of quenlark.cfg is empty; write the path of the "
      "caller log there");
  EXPECT_EQ(locatedFailure("Bad file name or number (writing )",
                           {5, "the ANSI bulletin", empty}),
            "Bad file name or number: line 5 of quenlark.cfg is empty; write the path of "
            "the ANSI "
            "bulletin there");
  EXPECT_TRUE(
      locatedFailure("Path/File access error (reading .)", {3, "the caller log", here})
          .ends_with("): a folder, not a file: name the file in it"));
  EXPECT_TRUE(
      locatedFailure("Path/File access error (writing .)", {4, "the MONO bulletin", here})
          .ends_with("): a folder, not a file: name the bulletin in it"));
}

// On POSIX a backslash is part of a name; on Windows it separates folders.
TEST(FailureOrigin, ABackslashOnPosixIsPartOfAName) {
  // One backslash in the path itself; the literal doubles it.
  const std::string path = "logs\\CALLER.LOG";
  std::string located = locatedFailure("File not found (reading logs\\CALLER.LOG)",
                                       {3, "the caller log", path});
  std::string hint =
      ": \\ is part of a name here, not a folder separator; write the path as "
      "logs/CALLER.LOG";
  // Tests both ways at once: the hint must end the message on POSIX and must not on Windows.
  EXPECT_EQ(located.ends_with(hint), !kSlashHelp) << located;
}

// A drive letter names no drive on POSIX, and C:/ would be a folder "C:":
// the advice is the board's own path, never a slashed drive path.
TEST(FailureOrigin, ADriveLetterOnPosixIsNoDrive) {
  const std::string path = "C:\\BBS\\CALLER.LOG";
  std::string located = locatedFailure("File not found (reading C:\\BBS\\CALLER.LOG)",
                                       {3, "the caller log", path});
  EXPECT_EQ(located.find("C:/"), std::string::npos) << located;
  EXPECT_EQ(
      located.ends_with(": the path begins with a drive letter, and there are no drives "
                        "here: write the path of the file on this system, absolute "
                        "from / or relative to the board folder (CALLER.LOG for a file "
                        "in the board folder)"),
      !kSlashHelp)
      << located;
}

TEST(FailureOrigin, WithOriginLocatesFailuresAlone) {
  const std::string log = "CALLER.LOG";
  const ConfiguredPath origin{3, "the caller log", log};
  // Takes the message of the stop that withOrigin throws in place of the first one.
  std::string message = stopMessage([&] {
    withOrigin(origin,
               [] { throw RunStopped::failure("File not found (reading CALLER.LOG)"); });
  });
  // Only the start is compared, since the working folder follows it.
  EXPECT_TRUE(
      message.starts_with("File not found (reading CALLER.LOG, the caller log named on "
                          "line 3 of quenlark.cfg"))
      << message;
  // Caught by hand because the kind matters here as well as the message. ADD_FAILURE is reached
  // only if withOrigin returns instead of throwing.
  try {
    withOrigin(origin, [] { throw RunStopped::breakKey(); });
    ADD_FAILURE() << "the break key was swallowed";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.kind, RunStopped::Kind::kBreak);
    EXPECT_EQ(stop.message, "*Break*");
  }
  // A step that succeeds has its result handed back unchanged.
  EXPECT_EQ(withOrigin(origin, [] { return 7; }), 7);
}

}  // namespace
}  // namespace quenlark
