#pragma once
#include <atomic>
#include <thread>

#include "generate/RunProgress.h"

namespace rimbalo {

// While it lives, an ending signal (SIGTERM, SIGINT, SIGHUP) stops the run as the window's
// stop button does, so that every file finished is kept; a second signal, or a stop that
// takes longer than kGraceSeconds, ends the program at once. Afterwards the program ends
// itself by the signal (EndByStopSignal) once it has told what it made.
class SignalStop {
 public:
  static constexpr int kGraceSeconds = 30;

  explicit SignalStop(StopRequest& stop);
  ~SignalStop();
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

 private:
  StopRequest& stop_;
  std::atomic<bool> done_{false};
  std::thread watcher_;  // passes a noted signal on to the stop request
};

}  // namespace rimbalo
