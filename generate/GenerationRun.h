#pragma once
#include <filesystem>
#include <functional>
#include <vector>

#include "data/CompanyTable.h"
#include "generate/RunProgress.h"
#include "generate/SpreadsheetModel.h"
#include "shared/GenerationSettings.h"
#include "shared/Messages.h"
#include "shared/Progress.h"
#include "shared/Shell.h"

namespace rimbalo {

// What a generation run needs of the main window beyond messages and progress.
class RunWindow {
 public:
  virtual ~RunWindow() = default;
  virtual void SetRunButtonEnabled(bool enabled) = 0;
  virtual void SetWaitCursor(bool waiting) = 0;
  // Closes the main window as after a completed run.
  virtual void EndDialog() = 0;
  // A job starts or has ended: while it runs every control but the stop button is
  // disabled, drops included, since the job reads the company table.
  virtual void SetRunning(bool /*running*/) {}
};

// Where the job of a run is done. A window runs it on a thread of its own so that it stays
// painted and can stop the run; without a runner the job runs in place.
class JobRunner {
 public:
  virtual ~JobRunner() = default;
  // Runs `job` off the window's thread, giving it messages and progress that reach the
  // window from there, and afterwards calls `done` with the job's result on the window's
  // thread.
  virtual void Start(std::function<int(Messages&, Progress&)> job,
                     std::function<void(int result)> done) = 0;
};

// The services a run reaches the outside world through. The backend, and the runner and
// stop request when given, must outlive the job.
struct RunServices {
  Messages& messages;
  Progress& progress;
  Shell& shell;
  SpreadsheetBackend& backend;
  std::vector<std::filesystem::path> dataFolders;  // where "Org.xlsx" is looked for, in order
  JobRunner* runner = nullptr;                     // none: the job runs in place
  StopRequest* stop = nullptr;                     // none: the run cannot be stopped
};

// The run behind the run button once the window has passed its own refusals and stored
// its options: from finding the template to closing the window. `settings` comes filled
// with the options and the number of checked rows (at least one); the run adds the
// template and the output folder. Returns true when the run completed; a run whose job
// went to a runner returns false at once and ends on the window's thread when the job is
// done.
bool RunGeneration(const CompanyTable& table, GenerationSettings& settings, RunWindow& window,
                   RunServices services);

// Tells that a run was stopped, how many of its documents were made and how many not, and
// where: the documents in its output folder now, less `filesBefore` that were there before.
void ShowRunStopped(Messages& messages, const GenerationSettings& settings, int filesBefore = 0);

// The files in `folder`: what a stopped run made, since nothing unfinished is ever left
// under a final name.
int FilesIn(const std::filesystem::path& folder);

}  // namespace rimbalo
