/*
 * Polls for a noted signal on a thread of its own, about every 50 ms, and turns it into a stop
 * request.
 */
#include "batch/SignalStop.h"

#include <chrono>

#include "base/ExitCleanup.h"

namespace rimbalo {

SignalStop::SignalStop(StopRequest& stop) : stop_(stop) {
  ArmGentleStop(kGraceSeconds);
  watcher_ = std::thread([this] {
    while (!done_.load()) {
      if (StopSignal() != 0) stop_.Request();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

SignalStop::~SignalStop() {
  done_.store(true);
  watcher_.join();
  DisarmGentleStop();
  // Catches a signal that came after the watcher's last look.
  if (StopSignal() != 0) stop_.Request();
}

}  // namespace rimbalo
