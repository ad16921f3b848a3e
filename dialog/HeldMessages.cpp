#include "dialog/HeldMessages.h"

#include <utility>

namespace rimbalo {

MessageAnswer HeldMessages::Show(const std::string& text, MessageStyle style) {
  if (holding_ && style == MessageStyle::Error) {
    held_.push_back(text);
    return MessageAnswer::Ok;
  }
  Release();
  return target_.Show(text, style);
}

void HeldMessages::Release() {
  holding_ = false;
  // Taken out first: a box's own event loop may come back here.
  std::vector<std::string> held = std::move(held_);
  held_.clear();
  for (const std::string& text : held) target_.Show(text, MessageStyle::Error);
}

}  // namespace rimbalo
