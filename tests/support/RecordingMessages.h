#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "shared/Messages.h"

namespace rimbalo::test {

// Records every box instead of showing it. Questions are answered from `answers` in
// order, then with `answer` (Yes unless the constructor says otherwise); any other box is
// answered Ok.
class RecordingMessages : public Messages {
 public:
  explicit RecordingMessages(MessageAnswer questionAnswer = MessageAnswer::Yes)
      : answer(questionAnswer) {}

  struct Shown {
    std::string text;
    MessageStyle style;
  };
  std::vector<Shown> shown;
  std::deque<MessageAnswer> answers;
  MessageAnswer answer;
  // A log's way (one message per failed file) instead of a window's one box for them all.
  bool listsEveryFailure = false;
  // Called as each box is shown, to look at what stands behind it.
  std::function<void()> whileShown;

  bool ListsEveryFailure() const override { return listsEveryFailure; }

  // Records the box and gives the answer it is set up with.
  MessageAnswer Show(const std::string& text, MessageStyle style) override {
    if (whileShown) whileShown();
    shown.push_back({text, style});
    if (style != MessageStyle::Question) return MessageAnswer::Ok;
    if (answers.empty()) return answer;
    const MessageAnswer next = answers.front();
    answers.pop_front();
    return next;
  }

  // The texts of the boxes shown, in order.
  std::vector<std::string> Texts() const { return TextsOf(nullptr); }
  // The texts of the error boxes shown, in order.
  std::vector<std::string> Errors() const {
    const MessageStyle error = MessageStyle::Error;
    return TextsOf(&error);
  }
  // The texts of the questions asked, in order.
  std::vector<std::string> Questions() const {
    const MessageStyle question = MessageStyle::Question;
    return TextsOf(&question);
  }

 private:
  // The texts of the boxes of `style`, or of every box.
  std::vector<std::string> TextsOf(const MessageStyle* style) const {
    std::vector<std::string> texts;
    for (const Shown& box : shown)
      if (!style || box.style == *style) texts.push_back(box.text);
    return texts;
  }
};

}  // namespace rimbalo::test
