/*
 * Times the COM calls of one run from a second thread and ends the application's process when a
 * call overstays. A CallInHand records on the calling thread when its call began and which limit
 * applies; Watch wakes about every 50 ms, compares, stores the reason and then kills the process,
 * so the blocked call fails and its caller can read why. Adopt starts the watch, and teardown
 * joins it before the instance is released.
 */
#include "generate/com/ComSession.h"

#include <string>

#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo::com {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds up to whole seconds, so that a short limit is not reported as 0: 1500 ms gives 2, 30000
// ms gives 30.
std::string Seconds(std::chrono::milliseconds duration) {
  return std::to_string((duration.count() + 999) / 1000);
}

}  // namespace

bool AnyPrinterInstalled() {
  // Looked up at run time: the program imports nothing beyond the system's core DLLs.
  HMODULE spooler = LoadLibraryW(L"winspool.drv");
  if (!spooler) return false;
  using EnumPrinters = BOOL(WINAPI*)(DWORD, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
  auto enumPrinters = reinterpret_cast<EnumPrinters>(
      reinterpret_cast<void*>(GetProcAddress(spooler, "EnumPrintersW")));
  DWORD needed = 0, returned = 0;
  if (enumPrinters) {
    // Without a buffer the call only reports the bytes it would need, which stays 0 when nothing
    // is installed.
    enumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed,
                 &returned);
  }
  FreeLibrary(spooler);
  return needed > 0;
}

ComSession::ComSession(ComLimits limits, std::function<bool()> printerInstalled)
    : limits_(limits), printerInstalled_(std::move(printerInstalled)) {}

ComSession::~ComSession() {
  {
    std::lock_guard lock(mutex_);
    going_ = true;
  }
  changed_.notify_all();
  // The watch uses instance_ without the lock, so it must be finished before the instance goes.
  if (watch_.joinable()) watch_.join();
  instance_.reset();  // ends a process still running
}

bool ComSession::PrinterInstalled() const {
  return printerInstalled_ ? printerInstalled_() : AnyPrinterInstalled();
}

void ComSession::Adopt(std::unique_ptr<InstanceProcess> instance) {
  instance_ = std::move(instance);
  if (instance_ && !watch_.joinable()) watch_ = std::thread([this] { Watch(); });
}

void ComSession::WatchForStop(std::function<bool()> stopRequested) {
  std::lock_guard lock(mutex_);
  stopRequested_ = std::move(stopRequested);
}

ComSession::CallInHand::CallInHand(ComSession* session, bool lengthy) : session_(session) {
  if (!session_) return;
  {
    std::lock_guard lock(session_->mutex_);
    session_->inHand_ = true;
    session_->callStarted_ = Clock::now();
    session_->callLimit_ = lengthy ? session_->limits_.lengthyCall : session_->limits_.call;
  }
  session_->changed_.notify_all();
}

ComSession::CallInHand::~CallInHand() {
  if (!session_) return;
  std::lock_guard lock(session_->mutex_);
  session_->inHand_ = false;
}

void ComSession::GiveUp(EndReason reason) {
  {
    std::lock_guard lock(mutex_);
    if (reason_ == EndReason::None) reason_ = reason;
  }
  if (instance_) instance_->End();
}

EndReason ComSession::Reason() const {
  std::lock_guard lock(mutex_);
  return reason_;
}

std::string ComSession::ReasonText() const {
  switch (Reason()) {
    case EndReason::NotAnswering:
      return FormatString(msg::kExcelNotAnswering, {Seconds(callLimit_)});
    case EndReason::Busy:
      return FormatString(msg::kExcelBusy, {Seconds(limits_.busy)});
    case EndReason::Stopped:
      return FormatString(msg::kExcelEndedOnStop, {});
    case EndReason::Lost:
    case EndReason::None:
      break;
  }
  return FormatString(msg::kExcelLost, {});
}

void ComSession::LetInstanceGo(bool toldToQuit) {
  if (!instance_) return;
  {
    std::lock_guard lock(mutex_);
    going_ = true;
  }
  changed_.notify_all();
  // Joined first, or the watch could kill an application that is still quitting within its time.
  if (watch_.joinable()) watch_.join();
  if (toldToQuit) {
    instance_->AwaitEnd(static_cast<DWORD>(limits_.afterQuit.count()));
  } else {
    instance_->End();
  }
  instance_.reset();
}

void ComSession::Watch() {
  std::unique_lock lock(mutex_);
  Clock::time_point stopSeen{};
  bool stopped = false;
  while (!going_) {
    changed_.wait_for(lock, std::chrono::milliseconds(50));
    if (going_ || reason_ != EndReason::None) break;
    // Runs with mutex_ held, so the callback must not call back into this session. A yes is
    // remembered and not asked for again.
    if (!stopped && stopRequested_ && stopRequested_()) {
      stopped = true;
      stopSeen = Clock::now();
    }
    if (!inHand_) continue;
    const Clock::time_point now = Clock::now();
    EndReason reason = EndReason::None;
    if (now - callStarted_ >= callLimit_) {
      reason = EndReason::NotAnswering;
    } else if (stopped && now - std::max(stopSeen, callStarted_) >= limits_.afterStop) {
      // Counted from the later of the two moments: with a grace of 3 s, a stop seen at 10 s and a
      // call begun at 12 s, the end comes at 15 s.
      reason = EndReason::Stopped;
    }
    if (reason == EndReason::None) continue;
    reason_ = reason;
    // End can wait for seconds, and the caller, back from its failed call, needs the lock for
    // Reason.
    lock.unlock();
    instance_->End();
    lock.lock();
  }
}

}  // namespace rimbalo::com
