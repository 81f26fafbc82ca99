// The command line, read as GNU tools read theirs.
#include "program/command_line.h"

#include "build_version.h"
#include "platform/file_messages.h"

namespace quenlark {

namespace {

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

// An argument as the mistake line shows it: quoted, control bytes visible.
std::string quoted(std::string_view argument) {
  std::string shown = "'";
  shown += printablePath(argument);
  shown += '\'';
  return shown;
}

// "--name" or "--name=value": the help or version line, a mistake line, or
// for --check a kRun line with `check` set.
CommandLine longOption(std::string_view argument, bool& check) {
  std::string_view name = argument.substr(0, argument.find('='));
  bool withValue = name.size() != argument.size();
  bool known = name == "--help" || name == "--version" || name == "--check";
  if (!known) return mistakeLine("unrecognized option " + quoted(argument));
  if (withValue) {
    return mistakeLine("option " + quoted(name) + " doesn't allow an argument");
  }
  if (name == "--help") return actionLine(CommandLine::Action::kHelp);
  if (name == "--version") return actionLine(CommandLine::Action::kVersion);
  check = true;
  return actionLine(CommandLine::Action::kRun);
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments,
                             bool slashHelp) {
  bool check = false;
  bool optionsEnded = false;
  CommandLine result;
  for (std::string_view argument : arguments) {
    bool option = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (option && argument == "--") {
      optionsEnded = true;
    } else if (option && argument.starts_with("--")) {
      CommandLine read = longOption(argument, check);
      if (read.action != CommandLine::Action::kRun) return read;
    } else if (option) {
      // A cluster of short options: only -h is one, so its first letter
      // decides.
      if (argument[1] != 'h')
        return mistakeLine("invalid option -- " + quoted(argument.substr(1, 1)));
      return actionLine(CommandLine::Action::kHelp);
    } else if (!optionsEnded && slashHelp && argument == "/?") {
      return actionLine(CommandLine::Action::kHelp);
    } else if (result.folderGiven) {
      return mistakeLine("extra operand " + quoted(argument));
    } else if (argument.empty()) {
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
  std::string_view lines[] = {
      "Usage: quenlark [FOLDER]",
      "  or:  quenlark --check [FOLDER]",
      "Make a BBS's two door usage bulletins from its caller log.",
      "",
      "Quenlark works in the board folder, the one that holds quenlark.cfg and",
      "doors.cfg: the current folder, or FOLDER exactly as if started there.",
      "",
      "      --check    read the setting files and the caller log as a run does,",
      "                 and report what they hold and any set-up mistake;",
      "                 writes no file",
      "  -h, --help     show this help and exit",
      "      --version  show the name, version and licence and exit",
      "",
      "Exit status:",
      "  0    the run finished; --check: no mistake found",
      "  1    a failure stopped the run; --check: a mistake found, or a failure",
      "  2    a mistake on the command line",
      "  130  the break key stopped the run",
      "",
      "Setting files: lines end with CR LF.",
  };
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    if (slashHelp && line.starts_with("  -h, --help")) text += " (or /?)";
    text += newline;
    // Windows tells a program to end by no signal of its own.
    if (!slashHelp && line.starts_with("  130 ")) {
      text += "  143  SIGTERM stopped the run, as the break key does";
      text += newline;
    }
  }
  text +=
      slashHelp ? "Full documentation: MANUAL.txt" : "Full documentation: man quenlark";
  text += newline;
  return text;
}

std::string versionText(std::string_view newline) {
  std::string text = "quenlark (Quenlark) " QUENLARK_VERSION;
  text += newline;
  text += "Copyright (c) 2026 The Quenlark developers";
  text += newline;
  text += "MIT License: free to use, change and pass on; see the LICENSE file.";
  text += newline;
  text += "There is NO WARRANTY, to the extent permitted by law.";
  text += newline;
  return text;
}

std::string mistakeLine(const CommandLine& commandLine) {
  return "quenlark: " + commandLine.mistake;
}

}  // namespace quenlark
