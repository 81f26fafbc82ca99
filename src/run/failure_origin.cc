// A failure's message with where its path came from.
#include "run/failure_origin.h"

#include "config/board_files.h"
#include "platform/file_messages.h"
#include "platform/folders.h"

namespace quenlark {

// Finds the path inside the message as reportedPath spells it, inserts its origin before the
// closing parenthesis, and appends a hint chosen by how the message begins. A message naming
// another path gets no origin.
std::string locatedFailure(const std::string& message, const ConfiguredPath& origin) {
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
    // The ")" in the search keeps a longer path from matching: "logs/A" is not found in "(reading
    // logs/A.OLD)". `writing` stays false without a match, and then no refusal hint is sought.
    std::string opening = std::string(verb) + shown;
    size_t at = text.find(opening + ")");
    if (at == std::string::npos) continue;
    text.insert(at + opening.size(), added);
    writing = verb == " (writing ";
    break;
  }
  std::string hint;
  if (message.starts_with("File not found") || message.starts_with("Path not found")) {
    hint = missingPathHint(origin.path);
  } else if (writing && message.starts_with("Path/File access error")) {
    hint = writeRefusalHint(origin.path);
  }
  if (!hint.empty()) text += ": " + hint;
  return text;
}

}  // namespace quenlark
