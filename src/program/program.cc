// The program: the command line, the board folder entered, then the run or
// the check.
#include "program/program.h"

#include "check/board_check.h"
#include "platform/console.h"
#include "platform/conventions.h"
#include "platform/file_messages.h"
#include "platform/folders.h"
#include "program/command_line.h"
#include "run/exit_status.h"
#include "run/run_sequence.h"

namespace quenlark {

namespace {

// Writes what was asked for; its exit status, a failure when it was lost.
int writeOutput(const std::string& text) {
  ConsoleWriter output;
  output.write(text);
  if (!output.broken()) return kExitFinished;
  writeErrorLine(kOutputLostLine);
  return kExitFailed;
}

}  // namespace

int runProgram(std::span<const std::string_view> arguments) {
  CommandLine commandLine = parseCommandLine(arguments, kSlashHelp);
  switch (commandLine.action) {
    case CommandLine::Action::kHelp:
      return writeOutput(helpText(kLineEnd, kSlashHelp));
    case CommandLine::Action::kVersion:
      return writeOutput(versionText(kLineEnd, kSlashHelp));
    case CommandLine::Action::kMistake:
      writeErrorLine(mistakeLine(commandLine));
      writeErrorLine(kTryHelpLine);
      return kExitCommandLine;
    case CommandLine::Action::kRun:
    case CommandLine::Action::kCheck:
      break;
  }
  if (commandLine.folderGiven) {
    std::string reason = enterFolder(commandLine.folder);
    if (!reason.empty()) {
      // "/check": a DOS-style option, taken for a folder that is missing.
      const std::string& folder = commandLine.folder;
      bool optionLike =
          folder.starts_with('/') && folder.find_first_of("/\\", 1) == std::string::npos;
      if (optionLike && reason == "no such folder") {
        reason += " (options begin with --, as in quenlark --check)";
      }
      writeErrorLine("quenlark: cannot enter the board folder '" +
                     printablePath(commandLine.folder) + "': " + reason);
      return kExitFailed;
    }
  }
  if (commandLine.action == CommandLine::Action::kCheck) {
    return runBoardCheck(commandLine.quiet);
  }
  return runSequence(commandLine.quiet);
}

}  // namespace quenlark
