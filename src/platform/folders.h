// Folders: the working folder, entering a folder, whether a file can be
// read twice, and the words that explain a path not found or refused.
#pragma once

#include <string>

namespace quenlark {

// The working folder as the system names it; empty when it cannot tell.
std::string workingFolder();

// Makes `path` the working folder. Returns an empty text when done, else the
// reason in a few words ("no such folder", "not a folder", ...).
std::string enterFolder(const std::string& path);

// Whether `path` is taken from the working folder (not from a root, nor
// from a drive), so a message about it names that folder too.
bool isRelativePath(const std::string& path);

// A few words that may explain why `path` was not found, or empty: on POSIX,
// that a drive letter names no drive there, or that a backslash is part of a
// name there, not a folder separator.
std::string missingPathHint(const std::string& path);

// A few words on why an existing bulletin may not be written and how to
// allow it, or empty: a read-only file, or one this user may not write.
std::string writeRefusalHint(const std::string& path);

// The first folder on the way to `path` that does not exist ("logs" of
// "logs/old/CALLER.LOG"), or empty when every folder before its last name
// is there.
std::string missingFolder(const std::string& path);

// Why a configured path names another file on this system than a DOS sysop
// means, and how to write it, or empty. On POSIX: a drive letter ("C:"),
// where there are no drives; a backslash, which is part of a name here; a
// blank at either end, which is part of the name. Nothing on Windows.
std::string foreignPathAdvice(const std::string& path);

// True when `path` names a folder (links followed).
bool isFolder(const std::string& path);

// A name in the working folder that is `name` in other capitals
// ("DOORS.CFG" for "doors.cfg"), or empty: always empty where names are
// the same in any capitals.
std::string nameInOtherCapitals(const std::string& name);

// True when `path` names a regular file (links followed), which reads the
// same when opened again; a FIFO or a device may not.
bool isRegularFile(const std::string& path);

}  // namespace quenlark
