#pragma once
#include "generate/Progress.h"

class QProgressBar;

namespace rimbalo {

// The run's progress on the main window's bar. Each position also lets the window paint,
// while user input waits until the run is over.
class QtProgress : public Progress {
 public:
  explicit QtProgress(QProgressBar& bar) : bar_(bar) {}
  void SetRange(int lower, int upper) override;
  void SetPosition(int position) override;

 private:
  QProgressBar& bar_;
};

}  // namespace rimbalo
