// The command line, read as GNU tools read theirs.
#include "program/command_line.h"

#include "build_version.h"
#include "platform/file_messages.h"
#include "run/exit_status.h"

namespace quenlark {

namespace {

// Turns the arguments into one CommandLine in a single pass, and builds the texts that answer it.
// parseCommandLine sends each "--" word to readLongOption, which resolves it through
// matchLongOption, and handles short clusters and the folder itself. Help, version and mistakes
// end the pass with a fresh CommandLine, made here or in actionLine, so a folder or --quiet read
// before them is dropped. Only a pass that reaches the last argument yields kRun or kCheck.
CommandLine mistakeLine(std::string text) {
  CommandLine line;
  line.action = CommandLine::Action::kMistake;
  line.mistake = std::move(text);
  return line;
}

CommandLine actionLine(CommandLine::Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

// A line of the help's exit statuses: the number in a column of five.
std::string exitLine(int status, std::string_view meaning) {
  std::string line = "  " + std::to_string(status);
  line.resize(7, ' ');
  line += meaning;
  return line;
}

// An argument as the mistake line shows it: quoted, control bytes visible.
std::string quoted(std::string_view argument) {
  std::string shown = "'";
  shown += printablePath(argument);
  shown += '\'';
  return shown;
}

// A name added here also needs a branch in readLongOption, or it is accepted without effect. It
// can also make a short form ambiguous: "--c" works only while one name begins with c.
constexpr std::string_view kLongOptions[] = {"check", "help", "quiet", "version"};

// Reads "--name" or "--name=value" into `line`; false with `line` the mistake.
bool readLongOption(std::string_view argument, CommandLine& line, bool& check) {
  // Without '=' find gives npos and substr keeps the whole argument, so equal sizes mean no value.
  // "--quiet=" still counts as having one, though it is empty. The caller has checked for the
  // leading "--", which substr(2) below relies on.
  std::string_view written = argument.substr(0, argument.find('='));
  bool withValue = written.size() != argument.size();
  LongOptionMatch match = matchLongOption(written.substr(2), kLongOptions);
  if (match.name.empty()) {
    if (match.candidates.empty()) {
      line = mistakeLine("unrecognized option " + quoted(argument));
    } else {
      std::string possibilities;
      for (std::string_view candidate : match.candidates)
        possibilities += " '--" + std::string(candidate) + "'";
      line = mistakeLine("option " + quoted(written) +
                         " is ambiguous; possibilities:" + possibilities);
    }
    return false;
  }
  std::string name = "--" + std::string(match.name);
  // Tested after the match so that the message gives the full name: "--che=x" is reported as
  // '--check'.
  if (withValue) {
    line = mistakeLine("option " + quoted(name) + " doesn't allow an argument");
    return false;
  }
  // False here means the reading is over, not that something is wrong: the caller returns `line`
  // as it stands.
  if (name == "--help" || name == "--version") {
    line = actionLine(name == "--help" ? CommandLine::Action::kHelp
                                       : CommandLine::Action::kVersion);
    return false;
  }
  if (name == "--check") check = true;
  if (name == "--quiet") line.quiet = true;
  return true;
}

}  // namespace

// An exact name returns at once, even when longer names were collected before it, so "check" wins
// over "checksum" in either order. The result's views point into the characters behind `names`,
// which must outlive it.
LongOptionMatch matchLongOption(std::string_view written,
                                std::span<const std::string_view> names) {
  LongOptionMatch match;
  for (std::string_view name : names) {
    if (name == written) return {name, {}};
    // Every name starts with an empty string, so without the first test "--=x" would be ambiguous
    // among all options instead of unrecognized.
    if (!written.empty() && name.starts_with(written)) match.candidates.push_back(name);
  }
  if (match.candidates.size() == 1) return {match.candidates.front(), {}};
  return match;
}

CommandLine parseCommandLine(std::span<const std::string_view> arguments,
                             bool slashHelp) {
  // Kept apart from result.action until the end, since --check may stand before or after the
  // folder.
  bool check = false;
  bool optionsEnded = false;
  CommandLine result;
  for (std::string_view argument : arguments) {
    // A lone "-" is too short to be an option and is taken as a folder, as is everything after the
    // first "--", even a second "--".
    bool option = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (option && argument == "--") {
      optionsEnded = true;
    } else if (option && argument.starts_with("--")) {
      if (!readLongOption(argument, result, check)) return result;
    } else if (option) {
      // A cluster of short options: -h and -q.
      for (char letter : argument.substr(1)) {
        // Letters count from left to right: "-hx" gives help before x is seen, "-xh" is a mistake.
        if (letter == 'h') return actionLine(CommandLine::Action::kHelp);
        if (letter != 'q') {
          return mistakeLine("invalid option -- " + quoted(std::string_view(&letter, 1)));
        }
        result.quiet = true;
      }
    } else if (!optionsEnded && slashHelp && argument == "/?") {
      // Tested before the folder branches, so "/?" asks for help even after a folder was given.
      return actionLine(CommandLine::Action::kHelp);
    } else if (result.folderGiven) {
      // Comes before the test for an empty name, so an empty second operand is reported as extra.
      return mistakeLine("extra operand " + quoted(argument));
    } else if (argument.empty()) {
      // Refused because an empty `folder` stands for the working folder.
      return mistakeLine("the board folder's name is empty");
    } else {
      result.folder = std::string(argument);
      result.folderGiven = true;
    }
  }
  result.action = check ? CommandLine::Action::kCheck : CommandLine::Action::kRun;
  return result;
}

std::string helpText(std::string_view newline, bool slashHelp) {
  std::string text;
  auto add = [&](std::string_view line) {
    text += line;
    text += newline;
  };
  for (std::string_view line : {
           "Usage: quenlark [--quiet] [FOLDER]",
           "  or:  quenlark --check [--quiet] [FOLDER]",
           "Make a BBS's two door usage bulletins from its caller log.",
           "",
           "Quenlark works in the board folder, the one that holds quenlark.cfg and",
           "doors.cfg: the current folder, or FOLDER exactly as if started there.",
           "",
           "      --check    read the setting files and the caller log as a run does,",
           "                 and report what they hold and any set-up mistake;",
           "                 writes no file",
           "  -q, --quiet    no status screen and no transcript: say nothing unless",
           "                 something is wrong, and that on standard error alone;",
           "                 with --check, only the findings and a failure",
       })
    add(line);
  add(slashHelp ? "  -h, --help     show this help and exit (or /?)"
                : "  -h, --help     show this help and exit");
  add("      --version  show the name, version and licence and exit");
  add("");
  add("Exit status:");
  add(exitLine(kExitFinished, "the run finished; --check: no mistake found"));
  add(exitLine(kExitFailed,
               "a failure stopped the run; --check: a mistake found, or a failure"));
  add(exitLine(kExitCommandLine, "a mistake on the command line"));
  add(exitLine(kExitBreak, "the break key stopped the run"));
  // Windows tells a program to end by no signal of its own.
  if (!slashHelp)
    add(exitLine(kExitTerminated, "SIGTERM stopped the run, as the break key does"));
  add("");
  add("A run that finishes writes a warning on standard error for each mistake");
  add("in the board's files that leaves a bulletin surely wrong.");
  add("Setting files: lines end with CR LF.");
  add(slashHelp ? "Full documentation: MANUAL.txt" : "Full documentation: man quenlark");
  return text;
}

std::string versionText(std::string_view newline, bool slashHelp) {
  std::string text = "quenlark (Quenlark) " QUENLARK_VERSION;
  text += newline;
  text += "Copyright (c) 2026 The Quenlark developers";
  text += newline;
  // The Windows zip holds LICENSE.txt; a source tree holds LICENSE, and a
  // Debian package or an install the licence as its copyright file.
  text += slashHelp ? "MIT License: free to use, change and pass on; see LICENSE.txt."
                    : "MIT License: free to use, change and pass on; see LICENSE in the "
                      "source, or the copyright file of a package.";
  text += newline;
  text += "There is NO WARRANTY, to the extent permitted by law.";
  text += newline;
  return text;
}

// Meant for a kMistake result; for others `mistake` is empty. The caller adds the line end and
// writes kTryHelpLine after it.
std::string mistakeLine(const CommandLine& commandLine) {
  return "quenlark: " + commandLine.mistake;
}

}  // namespace quenlark
