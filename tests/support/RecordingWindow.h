#pragma once
#include <string>
#include <vector>

#include "data/CompanyTable.h"
#include "generate/GenerationRun.h"
#include "shared/RunOptions.h"

namespace rimbalo::test {

// A window a run is started from: holds the options a user chose (the defaults unless
// given) and logs what the run asks of it.
class RecordingWindow : public RunWindow {
 public:
  RecordingWindow() = default;
  explicit RecordingWindow(const RunOptions& chosen) : options(chosen) {}

  RunOptions options;
  std::vector<std::string> calls;

  // What the window hands a run once its own refusals have passed: the chosen options and
  // how many rows of `table` are checked.
  GenerationSettings SettingsFor(const CompanyTable& table) const {
    GenerationSettings settings;
    static_cast<RunOptions&>(settings) = options;
    settings.CheckedCount = table.CheckedCount();
    return settings;
  }
  void SetRunButtonEnabled(bool enabled) override {
    calls.push_back(enabled ? "button on" : "button off");
  }
  void SetWaitCursor(bool waiting) override { calls.push_back(waiting ? "wait on" : "wait off"); }
  void EndDialog() override { calls.push_back("EndDialog"); }

  // Whether the run closed the window.
  bool Ended() const {
    for (const std::string& call : calls)
      if (call == "EndDialog") return true;
    return false;
  }
};

}  // namespace rimbalo::test
