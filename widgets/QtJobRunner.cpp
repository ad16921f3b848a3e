#include "widgets/QtJobRunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <string>

namespace rimbalo {

// The window's message boxes, asked for from the job's thread.
class QtJobRunner::ThreadMessages : public Messages {
 public:
  ThreadMessages(QObject& window, Messages& messages, const std::atomic<bool>& closing)
      : window_(window), messages_(messages), closing_(closing) {}
  MessageAnswer Show(const std::string& text, MessageStyle style) override {
    MessageAnswer answer = MessageAnswer::None;
    // A window going away answers nothing; its destructor drops a box already asked for.
    if (closing_) return answer;
    QMetaObject::invokeMethod(
        &window_, [&] { answer = messages_.Show(text, style); }, Qt::BlockingQueuedConnection);
    return answer;
  }
  bool ListsEveryFailure() const override { return messages_.ListsEveryFailure(); }

 private:
  QObject& window_;
  Messages& messages_;
  const std::atomic<bool>& closing_;
};

// The window's bar, moved from the job's thread without waiting for the window.
class QtJobRunner::ThreadProgress : public Progress {
 public:
  ThreadProgress(QObject& window, Progress& progress) : window_(window), progress_(progress) {}
  void SetRange(int lower, int upper) override {
    Post([this, lower, upper] { progress_.SetRange(lower, upper); });
  }
  void SetPosition(int position) override {
    Post([this, position] { progress_.SetPosition(position); });
  }
  void SetText(const std::string& text) override {
    Post([this, text] { progress_.SetText(text); });
  }

 private:
  template <typename Call>
  void Post(Call&& call) {
    QMetaObject::invokeMethod(&window_, std::forward<Call>(call), Qt::QueuedConnection);
  }
  QObject& window_;
  Progress& progress_;
};

QtJobRunner::QtJobRunner(Messages& messages, Progress& progress, QObject* parent)
    : QObject(parent), messages_(messages), progress_(progress) {}

QtJobRunner::~QtJobRunner() {
  if (!thread_) return;
  // A job waiting on a box would wait for this thread forever: dropping the queued call
  // releases it with no answer, and a box asked for meanwhile is refused by `closing_`.
  closing_ = true;
  do {
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
  } while (!thread_->wait(QDeadlineTimer(50)));
}

void QtJobRunner::Start(std::function<int(Messages&, Progress&)> job,
                        std::function<void(int)> done) {
  threadMessages_ = std::make_unique<ThreadMessages>(*this, messages_, closing_);
  threadProgress_ = std::make_unique<ThreadProgress>(*this, progress_);
  auto result = std::make_shared<int>(0);
  thread_ = QThread::create(
      [this, job = std::move(job), result] { *result = job(*threadMessages_, *threadProgress_); });
  // Queued after every progress the job posted, so the bar is final before `done`.
  connect(thread_, &QThread::finished, this, [this, result, done = std::move(done)] {
    thread_->wait();
    thread_->deleteLater();
    thread_ = nullptr;
    done(*result);
  });
  thread_->start();
}

}  // namespace rimbalo
