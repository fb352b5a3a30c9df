// Holding off the signals that come from outside, on the calling thread.
#pragma once

#include <signal.h>

namespace platform {

// For its lifetime every signal but the program's own faults waits on this
// thread; threads started meanwhile keep them off for good.
class OutsideSignalsHeld {
 public:
  OutsideSignalsHeld() {
    sigset_t outside;
    sigfillset(&outside);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&outside, fault);
    pthread_sigmask(SIG_BLOCK, &outside, &previous_);
  }
  ~OutsideSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  OutsideSignalsHeld(const OutsideSignalsHeld&) = delete;
  OutsideSignalsHeld& operator=(const OutsideSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace platform
