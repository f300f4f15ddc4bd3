// Writing to a socket or pipe whose reader is gone raises SIGPIPE, which ends the process
// unless it is handled. A display does not change how the program handles signals: while
// one of these lives, SIGPIPE is held back on this thread, so the write fails instead
// (EPIPE), and a SIGPIPE raised meanwhile is taken back before the signal is let through
// again.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace platform {

class PipeSignalHeld {
  public:
    PipeSignalHeld() {
        sigemptyset(&pipeSignal_);
        sigaddset(&pipeSignal_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previous_);
    }
    ~PipeSignalHeld() {
        timespec none{0, 0};
        while (sigtimedwait(&pipeSignal_, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

  private:
    sigset_t pipeSignal_;
    sigset_t previous_;
};

}  // namespace platform
