#pragma once
#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "generate/GenerationRun.h"

namespace rimbalo::win32 {

// Runs a run's job on a thread of its own, so the window keeps pumping its messages and
// hears 中止. The job reaches the window's message boxes and progress bar through a
// message-only window on the window's thread: a message box holds the job until it is
// answered; progress never waits.
class Win32JobRunner : public JobRunner {
 public:
  // Made on the window's thread; `messages` and `progress` are used there only.
  Win32JobRunner(Messages& messages, Progress& progress);
  // Waits for a job still running, answering its message boxes with None meanwhile and
  // dropping its progress; its `done` is not called then.
  ~Win32JobRunner() override;
  Win32JobRunner(const Win32JobRunner&) = delete;
  Win32JobRunner& operator=(const Win32JobRunner&) = delete;

  void Start(std::function<int(Messages&, Progress&)> job,
             std::function<void(int result)> done) override;
  // Whether a job is running (or has ended and its `done` is still to come).
  bool Running() const { return thread_.joinable(); }

 private:
  class ThreadMessages;
  class ThreadProgress;
  // Something the job asks of the window's thread; `abandoned` when the runner is going
  // and the window must not be touched.
  using Call = std::function<void(bool abandoned)>;

  // From any thread: queues `call` for the window's thread and wakes it.
  void Post(Call call);
  // On the window's thread: runs what was queued, in order.
  void RunPosted();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  Messages& messages_;
  Progress& progress_;
  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<Call> posted_;
  bool wakePending_ = false;
  bool abandoned_ = false;
  std::unique_ptr<ThreadMessages> threadMessages_;
  std::unique_ptr<ThreadProgress> threadProgress_;
  std::thread thread_;
};

}  // namespace rimbalo::win32
