#pragma once
#include <deque>
#include <string>
#include <vector>

#include "data/Messages.h"

namespace rimbalo::test {

// Records every box shown; answers questions from a queue, Yes when it is empty.
class RecordingMessages : public Messages {
 public:
  struct Shown {
    std::string text;
    MessageStyle style;
  };
  std::vector<Shown> shown;
  std::deque<MessageAnswer> answers;

  MessageAnswer Show(const std::string& text, MessageStyle style) override {
    shown.push_back({text, style});
    if (style == MessageStyle::Error) return MessageAnswer::Ok;
    if (answers.empty()) return MessageAnswer::Yes;
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  // The texts of the boxes shown, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Shown& box : shown) texts.push_back(box.text);
    return texts;
  }
};

}  // namespace rimbalo::test
