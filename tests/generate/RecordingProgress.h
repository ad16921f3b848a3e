#pragma once
#include <string>
#include <vector>

#include "generate/Progress.h"

namespace rimbalo::test {

// Records the progress bar's changes as "range a b" and "pos p".
class RecordingProgress : public Progress {
 public:
  std::vector<std::string> steps;
  void SetRange(int lower, int upper) override {
    steps.push_back("range " + std::to_string(lower) + " " + std::to_string(upper));
  }
  void SetPosition(int position) override { steps.push_back("pos " + std::to_string(position)); }
};

}  // namespace rimbalo::test
