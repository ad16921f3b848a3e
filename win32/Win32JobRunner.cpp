#include "win32/Win32JobRunner.h"

#include <string>
#include <utility>

namespace rimbalo::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"RimbaloJobRunner";
constexpr UINT kRunPosted = WM_APP + 1;

// The class of the runner's message-only window, registered once per process.
void RegisterWindowClass(WNDPROC proc) {
  static const bool registered = [proc] {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = proc;
    info.hInstance = GetModuleHandleW(nullptr);
    info.lpszClassName = kWindowClass;
    return RegisterClassExW(&info) != 0;
  }();
  (void)registered;
}

}  // namespace

// The window's message boxes, asked for from the job's thread.
class Win32JobRunner::ThreadMessages : public Messages {
 public:
  explicit ThreadMessages(Win32JobRunner& runner) : runner_(runner) {}
  MessageAnswer Show(const std::string& text, MessageStyle style) override {
    MessageAnswer answer = MessageAnswer::None;
    HANDLE answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    runner_.Post([&](bool abandoned) {
      answer = abandoned ? MessageAnswer::None : runner_.messages_.Show(text, style);
      SetEvent(answered);
    });
    // The job's thread may be a COM apartment: it keeps handling its messages meanwhile.
    while (MsgWaitForMultipleObjects(1, &answered, FALSE, INFINITE, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    CloseHandle(answered);
    return answer;
  }
  bool ListsEveryFailure() const override { return runner_.messages_.ListsEveryFailure(); }

 private:
  Win32JobRunner& runner_;
};

// The window's bar, moved from the job's thread without waiting for the window.
class Win32JobRunner::ThreadProgress : public Progress {
 public:
  explicit ThreadProgress(Win32JobRunner& runner) : runner_(runner) {}
  void SetRange(int lower, int upper) override {
    Forward([lower, upper](Progress& bar) { bar.SetRange(lower, upper); });
  }
  void SetPosition(int position) override {
    Forward([position](Progress& bar) { bar.SetPosition(position); });
  }
  void SetText(const std::string& text) override {
    Forward([text](Progress& bar) { bar.SetText(text); });
  }

 private:
  template <typename Move>
  void Forward(Move move) {
    runner_.Post([this, move = std::move(move)](bool abandoned) {
      if (!abandoned) move(runner_.progress_);
    });
  }
  Win32JobRunner& runner_;
};

Win32JobRunner::Win32JobRunner(Messages& messages, Progress& progress)
    : messages_(messages), progress_(progress) {
  RegisterWindowClass(WindowProc);
  window_ = CreateWindowExW(0, kWindowClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32JobRunner::~Win32JobRunner() {
  std::deque<Call> pending;
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    pending.swap(posted_);
  }
  for (Call& call : pending) call(true);  // a job held on a message box goes on
  if (thread_.joinable()) thread_.join();
  if (window_) DestroyWindow(window_);
}

void Win32JobRunner::Start(std::function<int(Messages&, Progress&)> job,
                           std::function<void(int)> done) {
  threadMessages_ = std::make_unique<ThreadMessages>(*this);
  threadProgress_ = std::make_unique<ThreadProgress>(*this);
  thread_ = std::thread([this, job = std::move(job), done = std::move(done)]() mutable {
    const int result = job(*threadMessages_, *threadProgress_);
    // Queued behind every progress the job posted, so the bar is final before `done`.
    Post([this, result, done = std::move(done)](bool abandoned) {
      if (abandoned) return;
      thread_.join();
      done(result);
    });
  });
}

void Win32JobRunner::Post(Call call) {
  bool wake = false;
  {
    std::unique_lock lock(mutex_);
    if (abandoned_) {
      lock.unlock();
      call(true);
      return;
    }
    posted_.push_back(std::move(call));
    wake = !wakePending_;
    wakePending_ = true;
  }
  // One wake-up message at a time, however fast the job posts: the queue cannot fill.
  if (wake) PostMessageW(window_, kRunPosted, 0, 0);
}

void Win32JobRunner::RunPosted() {
  {
    std::lock_guard lock(mutex_);
    wakePending_ = false;
  }
  // One at a time: a message box pumps messages, and what comes meanwhile keeps its order.
  for (;;) {
    Call call;
    {
      std::lock_guard lock(mutex_);
      if (posted_.empty() || abandoned_) return;
      call = std::move(posted_.front());
      posted_.pop_front();
    }
    call(false);
  }
}

LRESULT CALLBACK Win32JobRunner::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kRunPosted) {
    if (auto* runner = reinterpret_cast<Win32JobRunner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
      runner->RunPosted();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace rimbalo::win32
