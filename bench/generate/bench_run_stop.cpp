// A run of the window's kind, its job on a thread of its own, through the native backend
// with LibreOffice: prints how far the bar moved in the first seconds, and the time from a
// stop (中止) to the run handing the window back.
// Usage: bench_run_stop [companies (100)] [stop after seconds (20)] [--pdf-only]
//                       [--by-company | --by-kind]   (one workbook and PDF for all)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "generate/GenerationRun.h"
#include "generate/native/NativeBackend.h"
#include "tests/e2e/RunHarness.h"
#include "tests/support/FakeShell.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThreadRunner.h"

using namespace rimbalo;
using namespace rimbalo::test;

namespace {

using Clock = std::chrono::steady_clock;

// The window's bar as the job moves it from its thread.
class SampledBar : public Progress {
 public:
  // The two bounds are stored one after the other, and fraction_ keeps its old value until the
  // next SetPosition, so a new range alone does not move the bar.
  void SetRange(int lower, int upper) override {
    lower_ = lower;
    upper_ = upper;
  }
  // The division is done here, on the job's thread, so the polling thread reads one finished value
  // instead of combining a position with bounds that may be changing. With a range of 0 to 200,
  // position 50 is stored as 0.25 and printed as 25.0 %.
  void SetPosition(int position) override { fraction_ = Fraction(position); }
  void SetText(const std::string& text) override {
    std::lock_guard lock(mutex_);
    text_ = text;
  }
  double Done() const { return fraction_; }
  // Returns a copy made under the lock, so the caller can print it while the job sets the next
  // text.
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  // An empty or reversed range gives 0 instead of a division by zero.
  double Fraction(int position) const {
    return upper_ > lower_ ? double(position - lower_) / (upper_ - lower_) : 0.0;
  }
  std::atomic<int> lower_{0};
  std::atomic<int> upper_{0};
  std::atomic<double> fraction_{0};
  mutable std::mutex mutex_;
  std::string text_;
};

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  int companies = 100;
  double stopAfter = 20.0;
  bool pdfOnly = false;
  Arrangement arrangement = Arrangement::PerCompany;
  // Counts the arguments that are not options: the first sets the companies, a later one the stop
  // time.
  int numbers = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pdf-only") {
      pdfOnly = true;
    } else if (arg == "--by-company") {
      arrangement = Arrangement::AllByCompany;
    } else if (arg == "--by-kind") {
      arrangement = Arrangement::AllByKind;
    } else if (numbers++ == 0) {
      companies = std::atoi(argv[i]);
    } else {
      stopAfter = std::atof(argv[i]);
    }
  }

  TempFolder work;
  std::vector<Company> list;
  for (int i = 0; i < companies; ++i)
    list.push_back(
        {std::to_string(1000 + i), "株式会社テスト" + std::to_string(i + 1), true, i + 1});
  CompanyTable table;
  RecordingMessages loadMessages;
  LoadCompanies(list, work.Path(), table, loadMessages);

  GenerationSettings options;
  options.FileType = pdfOnly ? OutputKind::Pdf : OutputKind::WorkbookAndPdf;
  options.Houhou = arrangement;
  options.NowText = "2023年3月現在";
  RecordingWindow window(options);
  RecordingMessages messages;
  messages.answer = MessageAnswer::No;  // the completion question: do not open the folder
  messages.answers = {MessageAnswer::Yes};
  FakeShell shell;
  shell.desktop = work.Path() / "Desktop";
  NativeBackend backend;
  SampledBar bar;
  // What the job reports through the runner is kept apart from `messages`, which supplies the last
  // message printed at the end.
  RecordingMessages jobMessages;
  ThreadRunner runner(jobMessages, bar);
  StopRequest stop;
  GenerationSettings settings = window.SettingsFor(table);
  // The services hold the addresses of the runner and the stop request, so both must outlive the
  // run; runner.Finish() below comes before they leave scope.
  RunServices services{messages, bar, shell, backend, {BinaryDir()}, &runner, &stop};

  const auto started = Clock::now();
  RunGeneration(table, settings, window, services);
  std::printf("companies %d, %s, %s, stop after %.0f s\n", companies,
              pdfOnly ? "PDF" : "workbook + PDF",
              arrangement == Arrangement::PerCompany     ? "per company"
              : arrangement == Arrangement::AllByCompany ? "all in one by company"
                                                         : "all in one by kind",
              stopAfter);
  // The default value means that no stop has been requested yet.
  Clock::time_point stopped{};
  // Starting at -1 makes the first pass print at once, as t + 1 is already at least 1.
  double lastPrinted = -1;
  while (!runner.Finished()) {
    const double t = Seconds(Clock::now() - started);
    if (t - lastPrinted >= 1.0) {
      std::printf("  %5.1f s  bar %5.1f %%  %s\n", t, bar.Done() * 100, bar.Text().c_str());
      std::fflush(stdout);
      lastPrinted = t;
    }
    // The stop is requested once, and the loop then goes on polling until the job has ended. If
    // the job ends first, say after 12 s with a stop set for 20 s, `stopped` keeps its default and
    // no stop time is printed.
    if (stopped == Clock::time_point{} && t >= stopAfter) {
      stopped = Clock::now();
      stop.Request();
      std::printf("  %5.1f s  中止\n", t);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Finish comes before `ready` is taken, so the time to hand the window back is part of the
  // result. The poll above can add about 20 ms to it.
  runner.Finish();
  const auto ready = Clock::now();
  if (stopped != Clock::time_point{})
    std::printf("中止 to window ready: %.2f s\n", Seconds(ready - stopped));
  std::printf("run: %.1f s; window's last message:\n%s\n", Seconds(ready - started),
              messages.shown.empty() ? "" : messages.shown.back().text.c_str());
  return 0;
}
