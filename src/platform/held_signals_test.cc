// The signals held while bulletins are put in place, as the signal mask
// shows them.
#include "platform/held_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace quenlark {
namespace {

bool blocked(int number) {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, number) == 1;
}

TEST(HeldSignals, HoldsOverlapAndEndInAnyOrder) {
  ASSERT_FALSE(blocked(SIGUSR1));
  ASSERT_FALSE(blocked(SIGINT));
  holdSignals(SignalHold::kAllButBreak);
  // What would end the run at once is held; the break key's are not.
  EXPECT_TRUE(blocked(SIGUSR1));
  EXPECT_TRUE(blocked(SIGQUIT));
  EXPECT_TRUE(blocked(SIGALRM));
  EXPECT_FALSE(blocked(SIGINT));
  EXPECT_FALSE(blocked(SIGTERM));
  {
    HeldSignals all;
    EXPECT_TRUE(blocked(SIGINT));
    EXPECT_TRUE(blocked(SIGTERM));
    // The first hold ends inside the second: everything stays held.
    releaseSignals(SignalHold::kAllButBreak);
    EXPECT_TRUE(blocked(SIGUSR1));
    EXPECT_TRUE(blocked(SIGINT));
  }
  EXPECT_FALSE(blocked(SIGUSR1));
  EXPECT_FALSE(blocked(SIGINT));
  // A release without a hold changes nothing.
  releaseSignals(SignalHold::kAll);
  EXPECT_FALSE(blocked(SIGUSR1));
}

}  // namespace
}  // namespace quenlark
