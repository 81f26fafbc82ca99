// The console on POSIX: a terminal or a redirected standard output.
#include <signal.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace quenlark {

bool standardInputIsConsole() { return isatty(STDIN_FILENO) == 1; }
bool standardOutputIsConsole() { return isatty(STDOUT_FILENO) == 1; }

std::int64_t monotonicMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

ConsoleWriter::ConsoleWriter() {
  // Neither a closed pipe nor a terminal that went away may end the run:
  // writes to them then fail (EPIPE, EIO) and the progress is dropped.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
}

void ConsoleWriter::write(std::string_view bytes) {
  const char* next = bytes.data();
  size_t left = bytes.size();
  while (left > 0 && !broken_) {
    ssize_t put = ::write(STDOUT_FILENO, next, left);
    if (put > 0) {
      next += put;
      left -= static_cast<size_t>(put);
      // The break key cuts a write blocked on a full pipe short: drop the
      // rest of the progress, the run notices the break.
      if (left > 0 && breakKeyPressed()) break;
    } else if (put < 0 && errno == EINTR) {
      // Progress can be dropped; the run itself notices the break key.
      if (breakKeyPressed()) break;
    } else {
      broken_ = true;
    }
  }
}

void ConsoleWriter::writePieces(std::span<const std::string_view> pieces) {
  std::vector<iovec> vectors;
  vectors.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    if (!piece.empty()) {
      vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
  }
  size_t next = 0;
  while (next < vectors.size() && !broken_) {
    int count = static_cast<int>(std::min<size_t>(vectors.size() - next, IOV_MAX));
    ssize_t put = ::writev(STDOUT_FILENO, vectors.data() + next, count);
    if (put < 0) {
      // Progress can be dropped; the run itself notices the break key.
      if (errno == EINTR && !breakKeyPressed()) continue;
      if (errno != EINTR) broken_ = true;
      break;
    }
    // Past the pieces written whole, then into the one written in part.
    auto left = static_cast<size_t>(put);
    while (next < vectors.size() && left >= vectors[next].iov_len)
      left -= vectors[next++].iov_len;
    if (next < vectors.size()) {
      if (put == 0) {
        broken_ = true;
        break;
      }
      vectors[next].iov_base = static_cast<char*>(vectors[next].iov_base) + left;
      vectors[next].iov_len -= left;
      // The break key cuts a write blocked on a full pipe short.
      if (breakKeyPressed()) break;
    }
  }
}

}  // namespace quenlark
