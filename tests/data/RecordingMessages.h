#pragma once
#include <string>
#include <vector>

#include "data/Messages.h"

namespace rimbalo::test {

// A Messages that records every box instead of showing it, and answers `answer`.
class RecordingMessages : public Messages {
 public:
  struct Shown {
    std::string text;
    MessageStyle style;
  };

  // Records the box and returns the configured answer.
  MessageAnswer Show(const std::string& text, MessageStyle style) override {
    shown.push_back({text, style});
    return answer;
  }

  std::vector<Shown> shown;
  MessageAnswer answer = MessageAnswer::Ok;
};

}  // namespace rimbalo::test
