// Maps the operating system's reasons for a failed file operation to the
// board's fixed messages ("File not found", "Disk full", ...), and builds the
// full report text with the operation and a terminal-safe path.
#pragma once

#include <string>
#include <string_view>

namespace quenlark {

enum class FileOperation { kOpenForReading, kOpenForWriting, kRead, kWrite };

// The fixed message for an errno value met during `operation`.
// `parentMissing` tells ENOENT apart: the directory part does not exist.
std::string_view fileFailureMessage(int errorNumber, FileOperation operation,
                                    bool parentMissing);

// The message for a reason no table row names: what each operation most
// often meets.
std::string_view defaultFileFailureMessage(FileOperation operation);

// `path` with every byte that could drive the terminal it is shown on shown
// as \xNN: C0 controls (ESC too) and DEL, the UTF-8 forms of the C1 controls
// (U+0080 to U+009F) and of the bidirectional controls (U+202A to U+202E,
// U+2066 to U+2069), and any byte that is not part of valid UTF-8 (a lone
// 0x9B is a CSI to an 8-bit terminal). Other valid UTF-8 text is kept.
std::string printablePath(std::string_view path);

// Bytes as a report shows a text of the board (code page 437): printable
// ASCII as it is, every other byte as \xNN.
std::string visibleBytes(std::string_view bytes);
// visibleBytes within double quotes, so blanks at either end show.
std::string quotedValue(std::string_view value);

// `path` as a report names it: printablePath, within double quotes when it
// begins or ends with a blank, so the blank can be seen.
std::string reportedPath(std::string_view path);

// "message (reading path)" or "message (writing path)"; with a `folder`,
// "message (reading path in folder)".
std::string describeFileFailure(std::string_view message, FileOperation operation,
                                std::string_view path, std::string_view folder = {});

// Before a path is handed to the system: throws RunStopped with "Bad file
// name or number" for an empty path, "Bad file name" for one that holds a
// NUL.
void checkPathGiven(const std::string& path, FileOperation operation);

}  // namespace quenlark
