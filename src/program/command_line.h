// The command line: what the sysop asked for, or the one mistake in it, and
// the texts of --help and --version.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenlark {

struct CommandLine {
  enum class Action { kRun, kCheck, kHelp, kVersion, kMistake };
  Action action = Action::kRun;
  // The board folder to work in; empty for the working folder.
  std::string folder;
  bool folderGiven = false;
  // --quiet (-q): no status screen and no transcript; what is wrong goes to
  // standard error alone.
  bool quiet = false;
  // For kMistake: one line naming it, without the program's name.
  std::string mistake;
};

// Reads the arguments after the program's name, left to right as GNU tools
// do: --help (-h) or --version ends the reading at once, an unknown option
// is the mistake, "--" makes every later argument a folder, and a long
// option may be shortened to any start that names it alone (--che).
// `slashHelp`: "/?" asks for help too (the Windows convention).
CommandLine parseCommandLine(std::span<const std::string_view> arguments, bool slashHelp);

// The long option (without "--") that `written` names: itself, or the one
// option it begins; else none, with `candidates` the options it could mean
// (none: unrecognized; two or more: ambiguous).
struct LongOptionMatch {
  std::string_view name;
  std::vector<std::string_view> candidates;
};
LongOptionMatch matchLongOption(std::string_view written,
                                std::span<const std::string_view> names);

// The usage text for --help, each line ending in `newline`; `slashHelp`
// gives the Windows text ("/?", the manual as MANUAL.txt, no SIGTERM).
std::string helpText(std::string_view newline, bool slashHelp);
// The name, version and licence for --version; `slashHelp` names the
// Windows zip's LICENSE.txt, else the source's LICENSE and a package's copyright file.
std::string versionText(std::string_view newline, bool slashHelp);
// The two lines that report a mistake on the command line: the one naming
// it, then kTryHelpLine.
std::string mistakeLine(const CommandLine& commandLine);
inline constexpr std::string_view kTryHelpLine =
    "Try 'quenlark --help' for more information.";

}  // namespace quenlark
