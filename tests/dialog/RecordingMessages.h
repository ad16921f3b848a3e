#pragma once
#include <string>
#include <vector>

#include "shared/Messages.h"

namespace rimbalo {

// Records every message instead of showing it, and answers questions with `answer`.
class RecordingMessages : public Messages {
 public:
  MessageAnswer Show(const std::string& text, MessageStyle style) override {
    shown.push_back(text);
    return style == MessageStyle::Question ? answer : MessageAnswer::Ok;
  }
  std::vector<std::string> shown;
  MessageAnswer answer = MessageAnswer::No;
};

}  // namespace rimbalo
