// The command line: each form, and each mistake with the line that names it.
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace quenlark {
namespace {

using Action = CommandLine::Action;

struct Case {
  std::vector<std::string_view> arguments;
  bool slashHelp;
  Action action;
  std::string folder;   // for kRun and kCheck
  std::string mistake;  // for kMistake
  bool quiet = false;
};

TEST(CommandLine, ReadsEachFormAndNamesEachMistake) {
  const Case cases[] = {
      {{}, false, Action::kRun, "", ""},
      {{"/srv/bbs"}, false, Action::kRun, "/srv/bbs", ""},
      {{"--check"}, false, Action::kCheck, "", ""},
      {{"--check", "board"}, false, Action::kCheck, "board", ""},
      {{"board", "--check"}, false, Action::kCheck, "board", ""},
      {{"--help"}, false, Action::kHelp, "", ""},
      {{"-h"}, false, Action::kHelp, "", ""},
      {{"--version"}, false, Action::kVersion, "", ""},
      // The first of --help and --version wins, as in GNU tools.
      {{"--version", "--help"}, false, Action::kVersion, "", ""},
      {{"board", "--help"}, false, Action::kHelp, "", ""},
      {{"/?"}, true, Action::kHelp, "", ""},
      // Elsewhere "/?" is a folder's name like any other.
      {{"/?"}, false, Action::kRun, "/?", ""},
      {{"--", "--check"}, false, Action::kRun, "--check", ""},
      {{"--", "-h"}, false, Action::kRun, "-h", ""},
      {{"-"}, false, Action::kRun, "-", ""},
      {{"-v"}, false, Action::kMistake, "", "invalid option -- 'v'"},
      {{"-x", "--help"}, false, Action::kMistake, "", "invalid option -- 'x'"},
      {{"--verbose"}, false, Action::kMistake, "", "unrecognized option '--verbose'"},
      // A long option may be shortened to any start that names it alone.
      {{"--ver"}, false, Action::kVersion, "", ""},
      {{"--che"}, false, Action::kCheck, "", ""},
      {{"--c", "board"}, false, Action::kCheck, "board", ""},
      {{"--h"}, false, Action::kHelp, "", ""},
      {{"--q", "/srv/bbs"}, false, Action::kRun, "/srv/bbs", "", true},
      {{"--che=x"},
       false,
       Action::kMistake,
       "",
       "option '--check' doesn't allow an argument"},
      {{"--checks"}, false, Action::kMistake, "", "unrecognized option '--checks'"},
      {{"--x"}, false, Action::kMistake, "", "unrecognized option '--x'"},
      // --quiet and -q, alone, in a cluster and with the check.
      {{"--quiet"}, false, Action::kRun, "", "", true},
      {{"-q", "/srv/bbs"}, false, Action::kRun, "/srv/bbs", "", true},
      {{"/srv/bbs", "--quiet"}, false, Action::kRun, "/srv/bbs", "", true},
      {{"--check", "-q"}, false, Action::kCheck, "", "", true},
      {{"-qq"}, false, Action::kRun, "", "", true},
      {{"-qh"}, false, Action::kHelp, "", ""},
      {{"-qx"}, false, Action::kMistake, "", "invalid option -- 'x'"},
      {{"--quiet=yes"},
       false,
       Action::kMistake,
       "",
       "option '--quiet' doesn't allow an argument"},
      {{"--", "-q"}, false, Action::kRun, "-q", ""},
      {{"--check=board"},
       false,
       Action::kMistake,
       "",
       "option '--check' doesn't allow an argument"},
      {{"--help=x"},
       false,
       Action::kMistake,
       "",
       "option '--help' doesn't allow an argument"},
      {{"a", "b"}, false, Action::kMistake, "", "extra operand 'b'"},
      {{"--check", "a", "b"}, false, Action::kMistake, "", "extra operand 'b'"},
      {{""}, false, Action::kMistake, "", "the board folder's name is empty"},
      {{"--\x1b[2J"}, false, Action::kMistake, "", "unrecognized option '--\\x1B[2J'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view argument : c.arguments)
      shown.append("[").append(argument) += "]";
    SCOPED_TRACE(shown);
    CommandLine line = parseCommandLine(c.arguments, c.slashHelp);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.folder, c.folder);
    EXPECT_EQ(line.folderGiven, !c.folder.empty());
    EXPECT_EQ(line.mistake, c.mistake);
    if (c.action != Action::kMistake && c.action != Action::kHelp) {
      EXPECT_EQ(line.quiet, c.quiet);
    }
  }
}

// Ambiguity needs two options with one start, which the program's own four
// (check, help, quiet, version) never share: tested on a list that does.
TEST(CommandLine, MatchesLongOptionsAsGetoptLongDoes) {
  const std::string_view names[] = {"check", "checksum", "help"};
  const struct {
    std::string_view written;
    std::string_view name;
    std::vector<std::string_view> candidates;
  } cases[] = {
      {"check", "check", {}},  // an exact name wins over a longer one
      {"checks", "checksum", {}},
      {"h", "help", {}},
      {"che", "", {"check", "checksum"}},
      {"c", "", {"check", "checksum"}},
      {"x", "", {}},
      {"", "", {}},
      {"helpme", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    LongOptionMatch match = matchLongOption(c.written, names);
    EXPECT_EQ(match.name, c.name);
    EXPECT_EQ(match.candidates, c.candidates);
  }
}

TEST(CommandLine, MistakeLineNamesTheProgram) {
  CommandLine line = parseCommandLine(std::vector<std::string_view>{"-v"}, false);
  EXPECT_EQ(mistakeLine(line), "quenlark: invalid option -- 'v'");
  EXPECT_EQ(kTryHelpLine, "Try 'quenlark --help' for more information.");
}

TEST(CommandLine, HelpNamesEveryFormAndFitsTheScreen) {
  for (bool slashHelp : {false, true}) {
    SCOPED_TRACE(slashHelp);
    std::string text = helpText("\r\n", slashHelp);
    EXPECT_TRUE(text.starts_with("Usage: quenlark [--quiet] [FOLDER]\r\n"));
    for (std::string_view form :
         {"--check [--quiet] [FOLDER]", "-q, --quiet", "--help", "-h,", "--version"}) {
      EXPECT_NE(text.find(form), std::string::npos) << form;
    }
    EXPECT_EQ(text.find("/?") != std::string::npos, slashHelp);
    // Every exit status the program can give on this system is listed.
    for (std::string_view status : {"\r\n  0 ", "\r\n  1 ", "\r\n  2 ", "\r\n  130 "}) {
      EXPECT_NE(text.find(status), std::string::npos) << status;
    }
    EXPECT_EQ(text.find("\r\n  143  SIGTERM") != std::string::npos, !slashHelp);
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
      EXPECT_EQ(text.substr(start, end - start).find('\n'), std::string::npos);
    }
    EXPECT_EQ(start, text.size());
  }
}

TEST(CommandLine, VersionNamesTheBuildsVersionAndTheLicence) {
  for (bool slashHelp : {false, true}) {
    SCOPED_TRACE(slashHelp);
    std::string text = versionText("\n", slashHelp);
    EXPECT_TRUE(text.starts_with("quenlark (Quenlark) " QUENLARK_TEST_VERSION "\n"))
        << text;
    EXPECT_NE(text.find("Copyright (c) 2026 The Quenlark developers\n"),
              std::string::npos);
    // The licence is named by a file each package form has: LICENSE.txt in
    // the Windows zip, LICENSE in the source, a package's copyright file.
    EXPECT_NE(text.find(slashHelp ? "MIT License: free to use, change and pass on; see "
                                    "LICENSE.txt.\n"
                                  : "MIT License: free to use, change and pass on; see "
                                    "LICENSE in the source, or the copyright file of a "
                                    "package.\n"),
              std::string::npos)
        << text;
  }
}

}  // namespace
}  // namespace quenlark
