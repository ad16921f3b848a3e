#pragma once
#include <cstdio>

#include "batch/TerminalProgress.h"
#include "shared/Messages.h"

namespace rimbalo {

// Message boxes as lines on a stream: an error is printed, a question is printed and
// answered No, since nobody is there to answer it.
class StderrMessages : public Messages {
 public:
  // Prints on `stream`, first closing any bar `progress` has open.
  StderrMessages(std::FILE* stream, TerminalProgress& progress);
  MessageAnswer Show(const std::string& text, MessageStyle style) override;
  bool ListsEveryFailure() const override { return true; }
  // How many errors have been shown so far.
  int ErrorCount() const { return errors_; }

 private:
  std::FILE* stream_;
  TerminalProgress& progress_;
  int errors_ = 0;
};

}  // namespace rimbalo
