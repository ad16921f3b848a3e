#pragma once
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "generate/GenerationRun.h"

namespace rimbalo::test {

// Runs the job on a thread of its own, as a window does; the caller hands its result back
// on its own thread when asked to, as the window's event loop would.
class ThreadRunner : public JobRunner {
 public:
  ThreadRunner(Messages& messages, Progress& progress) : messages_(messages), progress_(progress) {}
  ~ThreadRunner() override {
    if (thread_.joinable()) thread_.join();
  }
  void Start(std::function<int(Messages&, Progress&)> job, std::function<void(int)> done) override {
    done_ = std::move(done);
    thread_ = std::thread([this, job = std::move(job)] {
      result_ = job(messages_, progress_);
      finished_ = true;
    });
  }
  // Whether the job has returned.
  bool Finished() const { return finished_; }
  // Waits for the job and hands its result to the run.
  void Finish() {
    thread_.join();
    done_(result_);
  }

 private:
  Messages& messages_;
  Progress& progress_;
  std::thread thread_;
  std::function<void(int)> done_;
  std::atomic<bool> finished_{false};
  int result_ = -1;
};

}  // namespace rimbalo::test
