// Folders: the working folder, entering a folder, and whether a file can be
// read twice.
#pragma once

#include <string>

namespace quenlark {

// The working folder as the system names it; empty when it cannot tell.
std::string workingFolder();

// Makes `path` the working folder. Returns an empty text when done, else the
// reason in a few words ("no such folder", "not a folder", ...).
std::string enterFolder(const std::string& path);

// True when `path` names a regular file (links followed), which reads the
// same when opened again; a FIFO or a device may not.
bool isRegularFile(const std::string& path);

}  // namespace quenlark
