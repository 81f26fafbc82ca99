// A failure's message with where its path came from.
#include "run/failure_origin.h"

#include "config/board_files.h"
#include "platform/file_messages.h"
#include "platform/folders.h"

namespace quenlark {

namespace {

// Why a path was not found: the folder that is missing, or on POSIX a
// backslash taken for a separator.
std::string notFoundHint(const std::string& path) {
  std::string hint = missingPathHint(path);
  if (!hint.empty()) return hint;
  std::string folder = missingFolder(path);
  if (folder.empty()) return "";
  return "the folder " + reportedPath(folder) +
         " does not exist, and Quenlark makes no folders: make it, or correct the path";
}

}  // namespace

std::string locatedFailure(const std::string& message, const ConfiguredPath& origin) {
  // An empty line names no file at all: say so, not "(reading , ...)".
  if (origin.path.empty() && message.starts_with("Bad file name or number")) {
    return "Bad file name or number: line " + std::to_string(origin.line) + " of " +
           kConfigurationFile + " is empty; write the path of " +
           std::string(origin.what) + " there";
  }
  std::string text = message;
  std::string shown = reportedPath(origin.path);
  std::string added = ", " + std::string(origin.what) + " named on line " +
                      std::to_string(origin.line) + " of " + kConfigurationFile;
  if (isRelativePath(origin.path)) {
    std::string folder = workingFolder();
    if (!folder.empty()) added += ", in " + reportedPath(folder);
  }
  bool writing = false;
  for (std::string_view verb : {" (reading ", " (writing "}) {
    std::string opening = std::string(verb) + shown;
    size_t at = text.find(opening + ")");
    if (at == std::string::npos) continue;
    text.insert(at + opening.size(), added);
    writing = verb == " (writing ";
    break;
  }
  std::string hint;
  if (message.starts_with("File not found") || message.starts_with("Path not found")) {
    hint = notFoundHint(origin.path);
  } else if (message.starts_with("Path/File access error") && isFolder(origin.path)) {
    hint = std::string("a folder, not a file: name ") +
           (writing ? "the bulletin" : "the file") + " in it";
  } else if (writing && message.starts_with("Path/File access error")) {
    hint = writeRefusalHint(origin.path);
  }
  if (!hint.empty()) text += ": " + hint;
  return text;
}

}  // namespace quenlark
