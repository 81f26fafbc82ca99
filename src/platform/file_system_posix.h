// What the POSIX readers and writers of files share: failures turned into
// the board's messages, and waits and opens that end on the break key.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/file_messages.h"

namespace quenlark {

// Throws RunStopped with the message for `errorNumber` met during
// `operation` on `path`; with a `folder`, the message names it too.
[[noreturn]] void failWith(int errorNumber, FileOperation operation,
                           const std::string& path, std::string_view folder = {});

// Waits until `descriptor` is ready for `events` (a FIFO or a device, which
// may keep a read or a write waiting for ever); throws on the break key.
void waitReadyOrBreak(int descriptor, short events, FileOperation operation,
                      const std::string& path);

// openat(2) that a signal cuts short (a FIFO with nobody at the other end
// waits for ever) throws on the break key, and starts again otherwise.
// Returns the descriptor, or -1 with errno set.
int openOrBreak(int folder, const char* name, int flags, mode_t mode = 0);

// The folder part of `path`: "." for a bare name, "/" for a name in the root.
std::string directoryOf(const std::string& path);

}  // namespace quenlark
