#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "generate/com/ComLimits.h"
#include "generate/com/InstanceProcess.h"

namespace rimbalo::com {

// Why a run's application instance was given up.
enum class EndReason { None, NotAnswering, Busy, Stopped, Lost };

// What the calls of one run share: the limits, the instance's process and a watch over
// the call in hand. A call that runs over its limit, or is still in hand a while after
// the user stopped the run, cannot be taken back; the watch ends the instance instead,
// which makes the call return at once.
class ComSession {
 public:
  explicit ComSession(ComLimits limits, std::function<bool()> printerInstalled = {});
  ~ComSession();
  ComSession(const ComSession&) = delete;
  ComSession& operator=(const ComSession&) = delete;

  const ComLimits& Limits() const { return limits_; }
  bool PrinterInstalled() const;

  // The run's own instance, from here on watched and ended with the session.
  void Adopt(std::unique_ptr<InstanceProcess> instance);
  bool HasInstance() const { return instance_ != nullptr; }
  // `stopRequested` is asked from the watch's thread while a call is in hand.
  void WatchForStop(std::function<bool()> stopRequested);

  // A call in hand while it lives; `lengthy` for the members that may take long.
  class CallInHand {
   public:
    CallInHand(ComSession* session, bool lengthy);
    ~CallInHand();
    CallInHand(const CallInHand&) = delete;
    CallInHand& operator=(const CallInHand&) = delete;

   private:
    ComSession* session_;
  };

  // Gives the instance up for `reason` and ends its process; the first reason stays.
  void GiveUp(EndReason reason);
  EndReason Reason() const;
  // What the user is told about the reason.
  std::string ReasonText() const;

  // Once the application was told to quit: waits, bounded, for the instance to go and
  // ends it if it has not; without that, ends it at once.
  void LetInstanceGo(bool toldToQuit);

 private:
  void Watch();

  const ComLimits limits_;
  std::function<bool()> printerInstalled_;
  std::unique_ptr<InstanceProcess> instance_;
  std::function<bool()> stopRequested_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool inHand_ = false;
  bool going_ = false;
  std::chrono::steady_clock::time_point callStarted_;
  std::chrono::milliseconds callLimit_{0};
  EndReason reason_ = EndReason::None;
  std::thread watch_;
};

}  // namespace rimbalo::com
