#include "batch/StderrMessages.h"

#include <string>

namespace rimbalo {

StderrMessages::StderrMessages(std::FILE* stream, TerminalProgress& progress)
    : stream_(stream), progress_(progress) {}

MessageAnswer StderrMessages::Show(const std::string& text, MessageStyle style) {
  progress_.EndLine();
  if (style == MessageStyle::Error) ++errors_;
  // One write: an unbuffered stream takes a formatted print a character at a time.
  const std::string line = "rimbalo-batch: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
  return style == MessageStyle::Question ? MessageAnswer::No : MessageAnswer::Ok;
}

}  // namespace rimbalo
