// The held signals on POSIX: one signal mask made from the holds that last,
// over the mask the run had before the first of them.
#include <signal.h>

#include <initializer_list>

#include "platform/held_signals.h"

namespace quenlark {

namespace {

int allButBreakHolds = 0;
int allHolds = 0;
sigset_t maskBefore;

void applyHolds() {
  sigset_t mask = maskBefore;
  if (allHolds > 0) {
    sigfillset(&mask);
  } else if (allButBreakHolds > 0) {
    sigset_t held;
    sigfillset(&held);
    // The break key's signals set a flag and unwind the run, which removes
    // a named new file on its way out.
    sigdelset(&held, SIGINT);
    sigdelset(&held, SIGTERM);
    // A fault in the program itself is not held: it would end it anyway.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
      sigdelset(&held, fault);
    }
    for (int number = 1; number < NSIG; ++number) {
      if (sigismember(&held, number) == 1) sigaddset(&mask, number);
    }
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

int& holdsOf(SignalHold hold) {
  return hold == SignalHold::kAll ? allHolds : allButBreakHolds;
}

}  // namespace

void holdSignals(SignalHold hold) {
  if (allHolds == 0 && allButBreakHolds == 0)
    sigprocmask(SIG_BLOCK, nullptr, &maskBefore);
  ++holdsOf(hold);
  applyHolds();
}

void releaseSignals(SignalHold hold) {
  int& holds = holdsOf(hold);
  if (holds == 0) return;
  --holds;
  applyHolds();
}

}  // namespace quenlark
