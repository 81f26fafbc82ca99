// The console on POSIX: a terminal or a redirected standard output.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace quenlark {

void writeUnbuffered(StandardStream stream, std::string_view bytes) {
  const int descriptor =
      stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  const char* next = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t put = ::write(descriptor, next, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    next += put;
    left -= static_cast<size_t>(put);
  }
}

void openClosedStandardStreams() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // open(2) takes the lowest free descriptor: this one.
    int opened = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != stream) close(opened);
  }
}

bool standardInputIsConsole() { return isatty(STDIN_FILENO) == 1; }
bool standardOutputIsConsole() { return isatty(STDOUT_FILENO) == 1; }
bool standardErrorIsConsole() { return isatty(STDERR_FILENO) == 1; }

bool inForegroundOfConsole() {
  // A terminal that is not the run's controlling terminal has no job
  // control over it, so nothing there can stop the run.
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground == -1 || foreground == getpgrp();
}

bool errorStreamIsStandardOutput() {
  struct stat output, error;
  // No standard error: nothing can go there anyway.
  if (fstat(STDERR_FILENO, &error) != 0) return true;
  if (fstat(STDOUT_FILENO, &output) != 0) return false;
  return output.st_dev == error.st_dev && output.st_ino == error.st_ino;
}

void writeErrorLine(std::string_view text) { writeErrorLine({}, text); }

void writeErrorLine(std::string_view prefix, std::string_view text) {
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line.append(prefix);
  line.append(text);
  line += '\n';
  writeUnbuffered(StandardStream::kError, line);
}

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
  cut_ = false;
  while (left > 0 && !broken_) {
    ssize_t put = ::write(STDOUT_FILENO, next, left);
    if (put > 0) {
      next += put;
      left -= static_cast<size_t>(put);
      // The break key cuts a write blocked on a full pipe short: drop the
      // rest of the progress, the run notices the break.
      if (left > 0 && breakKeyPressed()) {
        cut_ = true;
        break;
      }
    } else if (put < 0 && errno == EINTR) {
      // Progress can be dropped; the run itself notices the break key.
      if (breakKeyPressed()) {
        cut_ = true;
        break;
      }
    } else {
      broken_ = true;
    }
  }
}

}  // namespace quenlark
