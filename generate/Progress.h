#pragma once

namespace rimbalo {

// The main window's progress bar, as the arrangements drive it.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void SetRange(int lower, int upper) = 0;
  virtual void SetPosition(int position) = 0;
};

}  // namespace rimbalo
