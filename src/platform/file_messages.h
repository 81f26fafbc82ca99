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

// `path` with control bytes (C0, DEL, C1, so ESC too) shown as \xNN, so a
// path can never drive the terminal it is shown on.
std::string printablePath(std::string_view path);

// "message (reading path)" or "message (writing path)".
std::string describeFileFailure(std::string_view message, FileOperation operation,
                                std::string_view path);

}  // namespace quenlark
