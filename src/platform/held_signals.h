// Signals held back while bulletins are put in place, so that no signal
// ends a run between the first and the last change it makes to them. On
// POSIX the held signals arrive once the last hold ends; Windows holds none.
#pragma once

namespace quenlark {

enum class SignalHold {
  // Every catchable signal but the break key's (SIGINT, SIGTERM), which
  // only set a flag that the run looks at between steps.
  kAllButBreak,
  // Every catchable signal.
  kAll,
};

// Holds may overlap and end in any order: a signal is held while any hold
// that covers it lasts.
void holdSignals(SignalHold hold);
void releaseSignals(SignalHold hold);

// holdSignals() for the life of the object.
class HeldSignals {
 public:
  explicit HeldSignals(SignalHold hold = SignalHold::kAll) : hold_(hold) {
    holdSignals(hold);
  }
  ~HeldSignals() { releaseSignals(hold_); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  SignalHold hold_;
};

}  // namespace quenlark
