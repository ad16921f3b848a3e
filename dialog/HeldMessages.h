#pragma once
#include <string>
#include <vector>

#include "shared/Messages.h"

namespace rimbalo {

// Holds the error boxes asked for while the window is not on screen yet (the start-up
// load, files named on the command line) and shows them once it is, over it, rather than
// alone at the screen's corner before it. Questions are never held: they need an answer.
class HeldMessages : public Messages {
 public:
  explicit HeldMessages(Messages& target) : target_(target) {}
  MessageAnswer Show(const std::string& text, MessageStyle style) override;
  bool ListsEveryFailure() const override { return target_.ListsEveryFailure(); }

  // Shows what was held, in order, and holds nothing from now on.
  void Release();

 private:
  Messages& target_;
  bool holding_ = true;
  std::vector<std::string> held_;
};

}  // namespace rimbalo
