#pragma once
#include <string>
#include <vector>

#include "shared/Progress.h"

namespace rimbalo::test {

// Records the progress bar's changes: every step as "range a b" or "pos p", the
// positions alone, and the last upper end of the range.
class RecordingProgress : public Progress {
 public:
  std::vector<std::string> steps;
  std::vector<int> positions;
  int upper = 0;

  // Records the new range.
  void SetRange(int lower, int upperEnd) override {
    steps.push_back("range " + std::to_string(lower) + " " + std::to_string(upperEnd));
    upper = upperEnd;
  }
  // Records the new position.
  void SetPosition(int position) override {
    steps.push_back("pos " + std::to_string(position));
    positions.push_back(position);
  }
};

}  // namespace rimbalo::test
