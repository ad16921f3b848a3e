#pragma once
#include <string>
#include <vector>

#include "generate/GenerationRun.h"

namespace rimbalo::test {

// Logs what the run asks of the window; SaveSettings fills in preset options.
class RecordingWindow : public RunWindow {
 public:
  GenerationSettings options;  // copied into the run's settings by SaveSettings
  std::vector<std::string> calls;

  void SaveSettings(GenerationSettings& settings) override {
    calls.push_back("SaveSettings");
    const int checked = settings.CheckedCount;
    settings = options;
    settings.CheckedCount = checked;
  }
  void SetRunButtonEnabled(bool enabled) override {
    calls.push_back(enabled ? "button on" : "button off");
  }
  void SetWaitCursor(bool waiting) override { calls.push_back(waiting ? "wait on" : "wait off"); }
  void EndDialog() override { calls.push_back("EndDialog"); }
};

}  // namespace rimbalo::test
