#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "shared/Progress.h"
#include "shared/RunOptions.h"

namespace rimbalo {

// The user's wish to stop a run: set on the window's thread, read by the job.
class StopRequest {
 public:
  void Request() { requested_ = true; }
  bool Requested() const { return requested_; }
  void Reset() { requested_ = false; }

 private:
  std::atomic<bool> requested_{false};
};

// One bar over a whole run: each phase gets a share of it by the work it takes, so the
// bar moves from the first company and never starts again; the text on it tells the
// companies finished (their workbook and, if asked, their PDF done), the phase and, once
// the current phase allows an estimate, the time left.
class RunProgress : public Progress {
 public:
  // The bar's range: fine enough that a 1000-company run still moves.
  static constexpr int kBarRange = 1000;

  // `bar` is the window's; `companies` the run's count; `arrangement` and `kind` as in the
  // run's settings. `clock` gives seconds (the steady clock when left out).
  RunProgress(Progress& bar, const StopRequest& stop, int companies, Arrangement arrangement,
              OutputKind kind, std::function<double()> clock = {});

  void SetRange(int lower, int upper) override;
  void SetPosition(int position) override;
  void BeginPhase(RunPhase phase) override;
  void PdfsMadeLater() override { pdfsLater_ = true; }
  bool StopRequested() const override { return stop_.Requested(); }

  // The part of the run done, 0 to 1.
  double Done() const;
  // Empties the bar and its text at the end of a run.
  void Clear();

 private:
  // The share of the bar a phase takes, and where it starts.
  double Share(RunPhase phase) const;
  double Start(RunPhase phase) const;
  // Moves the bar and its text to the current state.
  void Show();
  // The companies finished by the current state, never fewer than before.
  void CountFinished();
  // The text for the current state.
  std::string Text(double done) const;

  Progress& bar_;
  const StopRequest& stop_;
  int companies_;
  bool allInOne_;
  bool pdf_;
  bool pdfsLater_ = false;
  int finished_ = 0;  // companies with their workbook and, if asked, their PDF done
  std::function<double()> clock_;
  double phaseStarted_;  // when the current phase began
  RunPhase phase_ = RunPhase::Companies;
  int lower_ = 0;
  int upper_ = 0;
  int position_ = 0;   // the highest position of the phase so far
  int paceFrom_ = -1;  // PDFs: the position first reached, -1 before; timed from paceSince_
  double paceSince_ = 0;
  int shownBar_ = -1;
  std::string shownText_;
};

// "残り約1分20秒" for `seconds` left, rounded up to a step that does not flicker.
std::string TimeLeftText(double seconds);

}  // namespace rimbalo
