// The keyboard on a POSIX terminal: Ctrl+C (SIGINT) stands for Ctrl+Break,
// and SIGTERM ends the run the same way.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/break_wake_posix.h"
#include "platform/keyboard.h"

namespace quenlark {

namespace {

volatile sig_atomic_t breakPressed = 0;
volatile sig_atomic_t terminateRequested = 0;
int wakePipe[2] = {-1, -1};

extern "C" void onBreakKey(int signalNumber) {
  int savedErrno = errno;
  if (signalNumber == SIGTERM) terminateRequested = 1;
  breakPressed = 1;
  // Wakes a wait that polls the pipe, even one that began just after the
  // last look at the flag.
  if (wakePipe[1] >= 0) {
    char byte = 1;
    ssize_t put = write(wakePipe[1], &byte, 1);
    (void)put;
  }
  errno = savedErrno;
}

}  // namespace

void watchBreakKey() {
  if (wakePipe[0] < 0 && pipe(wakePipe) == 0) {
    for (int end : wakePipe) {
      fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
      fcntl(end, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction action = {};
  action.sa_handler = onBreakKey;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read blocked on a FIFO or a slow device returns, so the
  // break is noticed there too.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  // A shutdown, systemd or timeout(1) ends the run as the break key does.
  sigaction(SIGTERM, &action, nullptr);
  // A file size limit then fails the write (EFBIG, "Disk full") instead of
  // killing the run with a new file half made.
  signal(SIGXFSZ, SIG_IGN);
}

bool breakKeyPressed() { return breakPressed != 0; }

bool terminationRequested() { return terminateRequested != 0; }

int breakKeyWakeDescriptor() { return wakePipe[0]; }

void discardTypedKeys() { tcflush(STDIN_FILENO, TCIFLUSH); }

void pauseBriefly() {
  struct timespec pause = {0, 300 * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

void waitForKeyPress() {
  struct termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  struct termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char key;
  // Any key ends the wait; so does the break key or a terminal that hung up.
  ssize_t got = read(STDIN_FILENO, &key, 1);
  (void)got;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace quenlark
