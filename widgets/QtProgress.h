#pragma once
#include "shared/Progress.h"

class QProgressBar;

namespace rimbalo {

// The run's progress on the main window's bar, with its text.
class QtProgress : public Progress {
 public:
  explicit QtProgress(QProgressBar& bar) : bar_(bar) {}
  void SetRange(int lower, int upper) override;
  void SetPosition(int position) override;
  void SetText(const std::string& text) override;

 private:
  QProgressBar& bar_;
};

}  // namespace rimbalo
