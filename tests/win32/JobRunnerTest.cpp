// The Win32 job runner: the job on its own thread, its boxes and progress on the window's.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/support/WindowMessages.h"
#include "win32/Win32JobRunner.h"

namespace rimbalo::win32 {
namespace {

// Records every call with the thread it came on.
class ThreadRecorder : public Messages, public Progress {
 public:
  // Answers Yes at once and opens no real box, so a job that receives Yes got its answer from
  // here.
  MessageAnswer Show(const std::string& text, MessageStyle) override {
    Record("box " + text);
    return MessageAnswer::Yes;
  }
  void SetRange(int lower, int upper) override {
    Record("range " + std::to_string(lower) + "-" + std::to_string(upper));
  }
  void SetPosition(int position) override { Record("position " + std::to_string(position)); }
  void SetText(const std::string& text) override { Record("text " + text); }

  // Takes no lock: the vectors hold up only because the runner brings every call to one thread.
  // The two grow together, so threads[i] is the thread that made calls[i].
  void Record(const std::string& call) {
    calls.push_back(call);
    threads.push_back(GetCurrentThreadId());
  }
  std::vector<std::string> calls;
  std::vector<DWORD> threads;
};

// The test's thread plays the window's thread. The job's calls reach the recorder only while
// PumpUntil handles messages, and each must carry this thread's id, "done" included.
TEST(Win32JobRunner, JobRunsOffTheWindowsThreadAndReachesItInOrder) {
  ThreadRecorder window;
  Win32JobRunner runner(window, window);
  std::atomic<DWORD> jobThread{0};
  MessageAnswer answer = MessageAnswer::None;
  // The job returns 7, so -1 can only mean that the completion callback has not run yet. PumpUntil
  // waits on exactly that.
  int result = -1;
  runner.Start(
      [&](Messages& messages, Progress& progress) {
        jobThread = GetCurrentThreadId();
        progress.SetRange(0, 1000);
        progress.SetPosition(400);
        progress.SetText("1/2社 作成中");
        answer = messages.Show("続けますか", MessageStyle::Question);  // waits for the answer
        progress.SetPosition(1000);
        return 7;
      },
      [&](int jobResult) {
        window.Record("done");
        result = jobResult;
      });
  EXPECT_TRUE(runner.Running());
  ASSERT_TRUE(test::PumpUntil([&] { return result != -1; }));

  EXPECT_EQ(result, 7);
  EXPECT_EQ(answer, MessageAnswer::Yes);
  EXPECT_FALSE(runner.Running());
  EXPECT_NE(jobThread, GetCurrentThreadId());
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"range 0-1000", "position 400", "text 1/2社 作成中",
                                      "box 続けますか", "position 1000", "done"}));
  for (DWORD thread : window.threads) EXPECT_EQ(thread, GetCurrentThreadId());
}

// A window of the job's thread, which answers only while that thread handles messages.
LRESULT CALLBACK Answering(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // DefWindowProcW returns 0 for a message it does not know, so a reply of 42 proves that this
  // procedure ran.
  if (msg == WM_APP + 7) return 42;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(Win32JobRunner, JobsThreadHandlesItsMessagesWhileABoxIsOpen) {
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  info.lpfnWndProc = Answering;
  info.hInstance = GetModuleHandleW(nullptr);
  info.lpszClassName = L"RimbaloJobThreadWindow";
  RegisterClassExW(&info);
  std::atomic<HWND> jobWindow{nullptr};
  class Asking : public ThreadRecorder {
   public:
    explicit Asking(std::atomic<HWND>& window) : window_(window) {}
    // Runs on the window's thread while the job waits for its answer. A message sent to another
    // thread's window is delivered only when that thread handles messages; were the job merely
    // blocked, the call would give up after 5 seconds and answered would stay false.
    MessageAnswer Show(const std::string& text, MessageStyle style) override {
      DWORD_PTR reply = 0;
      answered = SendMessageTimeoutW(window_, WM_APP + 7, 0, 0, SMTO_NORMAL, 5000, &reply) != 0 &&
                 reply == 42;
      return ThreadRecorder::Show(text, style);
    }
    bool answered = false;

   private:
    std::atomic<HWND>& window_;
  } window(jobWindow);
  Win32JobRunner runner(window, window);
  bool done = false;
  runner.Start(
      [&](Messages& messages, Progress&) {
        // A window belongs to the thread that creates it, and only that thread may destroy it, so
        // both calls stand inside the job.
        jobWindow = CreateWindowExW(0, L"RimbaloJobThreadWindow", nullptr, 0, 0, 0, 0, 0,
                                    HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
        messages.Show("続けますか", MessageStyle::Question);
        DestroyWindow(jobWindow);
        return 1;
      },
      [&](int) { done = true; });
  ASSERT_TRUE(test::PumpUntil([&] { return done; }));
  EXPECT_TRUE(window.answered);
}

// This thread never dispatches the runner's message, so the box is never shown and the job is
// still waiting when the inner block destroys the runner.
TEST(Win32JobRunner, GoingWhileItsJobWaitsOnABoxLetsTheJobEnd) {
  ThreadRecorder window;
  std::atomic<bool> jobEnded{false};
  // Starts as Yes, so the None expected below must have come from Show.
  MessageAnswer answer = MessageAnswer::Yes;
  bool doneCalled = false;
  {
    Win32JobRunner runner(window, window);
    runner.Start(
        [&](Messages& messages, Progress&) {
          answer = messages.Show("続けますか", MessageStyle::Question);
          jobEnded = true;
          return 1;
        },
        [&](int) { doneCalled = true; });
    // The box is asked for: its wake-up waits in this thread's queue, unhandled.
    MSG msg;
    const ULONGLONG end = GetTickCount64() + 20000;
    while (!PeekMessageW(&msg, nullptr, WM_APP + 1, WM_APP + 1, PM_NOREMOVE) &&
           GetTickCount64() < end)
      Sleep(5);
  }
  // The job writes to locals of this test by reference, so the runner's destructor may return only
  // after the job has ended.
  EXPECT_TRUE(jobEnded);
  EXPECT_EQ(answer, MessageAnswer::None);
  EXPECT_FALSE(doneCalled);
  EXPECT_TRUE(window.calls.empty());  // nothing reached a window that is going
}

}  // namespace
}  // namespace rimbalo::win32
