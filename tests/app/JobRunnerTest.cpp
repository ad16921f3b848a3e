// The window's job runner: a runner going away while its job waits on a box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingProgress.h"
#include "widgets/QtJobRunner.h"

namespace rimbalo {
namespace {

TEST(QtJobRunner, GoingAwayWhileTheJobWaitsOnABoxAnswersNoneInsteadOfHanging) {
  test::RecordingMessages messages;
  test::RecordingProgress progress;
  std::atomic<int> asked{0};
  std::atomic<MessageAnswer> answer{MessageAnswer::Yes};
  std::atomic<MessageAnswer> later{MessageAnswer::Yes};
  auto runner = std::make_unique<QtJobRunner>(messages, progress);
  runner->Start(
      [&](Messages& boxes, Progress&) {
        ++asked;
        answer = boxes.Show("続けますか？", MessageStyle::Question);
        later = boxes.Show("もう一度", MessageStyle::Question);
        return 0;
      },
      [](int) { ADD_FAILURE() << "done called after the runner went away"; });
  // The window's thread never turns its event loop: the box stays queued.
  while (asked == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  runner.reset();
  EXPECT_EQ(answer, MessageAnswer::None);
  EXPECT_EQ(later, MessageAnswer::None);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace rimbalo
