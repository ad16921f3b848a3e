#pragma once
#include <windows.h>

#include <string>

#include "shared/Progress.h"

namespace rimbalo::win32 {

// The progress bar control, with a run's text drawn over it in the dialog's font.
class BarProgress : public Progress {
 public:
  explicit BarProgress(HWND bar);
  void SetRange(int lower, int upper) override;
  void SetPosition(int position) override;
  void SetText(const std::string& text) override;

 private:
  HWND bar_;
};

}  // namespace rimbalo::win32
