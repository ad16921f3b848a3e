#pragma once
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

#include "generate/GenerationRun.h"

class QThread;

namespace rimbalo {

// Runs a run's job on a thread of its own, so the window stays painted and its stop button
// is heard. The job reaches the window's messages and progress bar through the window's
// event loop: a message box blocks the job until it is answered; progress never blocks.
class QtJobRunner : public QObject, public JobRunner {
  Q_OBJECT

 public:
  // `messages` and `progress` are the window's, used on its thread only.
  QtJobRunner(Messages& messages, Progress& progress, QObject* parent = nullptr);
  // Waits for a job still running (its thread must not outlive the window), answering
  // none of the boxes it asks for meanwhile.
  ~QtJobRunner() override;

  void Start(std::function<int(Messages&, Progress&)> job,
             std::function<void(int result)> done) override;
  // Whether a job is running.
  bool Running() const { return thread_ != nullptr; }

 private:
  class ThreadMessages;
  class ThreadProgress;

  Messages& messages_;
  Progress& progress_;
  QThread* thread_ = nullptr;
  std::atomic<bool> closing_{false};
  std::unique_ptr<ThreadMessages> threadMessages_;
  std::unique_ptr<ThreadProgress> threadProgress_;
};

}  // namespace rimbalo
