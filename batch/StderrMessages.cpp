/*
 * Prints messages at once, counting the errors among them.
 */
#include "batch/StderrMessages.h"

namespace rimbalo {

StderrMessages::StderrMessages(std::FILE* stream, TerminalProgress& progress)
    : stream_(stream), progress_(progress) {}

MessageAnswer StderrMessages::Show(const std::string& text, MessageStyle style) {
  // An open bar leaves the cursor in mid-line, so without this the message would run on from it.
  progress_.EndLine();
  if (style == MessageStyle::Error) ++errors_;
  std::fprintf(stream_, "rimbalo-batch: %s\n", text.c_str());
  std::fflush(stream_);
  return style == MessageStyle::Question ? MessageAnswer::No : MessageAnswer::Ok;
}

}  // namespace rimbalo
