#pragma once
#include <filesystem>
#include <vector>

#include "data/CompanyTable.h"
#include "data/Messages.h"
#include "generate/GenerationSettings.h"
#include "generate/Progress.h"
#include "generate/Shell.h"
#include "generate/SpreadsheetModel.h"

namespace rimbalo {

// What a generation run needs of the main window beyond messages and progress.
class RunWindow {
 public:
  virtual ~RunWindow() = default;
  // Stores the options and check flags and fills the option fields of `settings`.
  virtual void SaveSettings(GenerationSettings& settings) = 0;
  virtual void SetRunButtonEnabled(bool enabled) = 0;
  virtual void SetWaitCursor(bool waiting) = 0;
  // Closes the main window as after a completed run.
  virtual void EndDialog() = 0;
};

// The services a run reaches the outside world through.
struct RunServices {
  Messages& messages;
  Progress& progress;
  Shell& shell;
  SpreadsheetBackend& backend;
  std::vector<std::filesystem::path> dataFolders;  // where "Org.xlsx" is looked for, in order
};

// The run behind the run button, from the first refusal to closing the window.
// Returns true when the run completed.
bool RunGeneration(const CompanyTable& table, GenerationSettings& settings, RunWindow& window,
                   RunServices& services);

}  // namespace rimbalo
