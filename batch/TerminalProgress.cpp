#include "batch/TerminalProgress.h"

#include <algorithm>
#include <string>

namespace rimbalo {
namespace {

constexpr int kBarWidth = 40;

}  // namespace

TerminalProgress::TerminalProgress(std::FILE* stream, bool asBar)
    : stream_(stream), asBar_(asBar) {}

void TerminalProgress::SetRange(int lower, int upper) {
  EndLine();
  lower_ = lower;
  upper_ = std::max(lower, upper);
  position_ = lower;
}

void TerminalProgress::SetPosition(int position) {
  position = std::clamp(position, lower_, upper_);
  // The arrangements rewind to the start when a stage ends, and the PDF stage repeats its
  // count while it waits: neither is news.
  if (position == position_ || position == lower_) {
    position_ = position;
    return;
  }
  position_ = position;
  if (asBar_) {
    DrawBar();
  } else {
    std::fprintf(stream_, "[%d/%d]\n", position_ - lower_, upper_ - lower_);
    std::fflush(stream_);
  }
}

void TerminalProgress::EndLine() {
  if (!lineOpen_) return;
  std::fputc('\n', stream_);
  std::fflush(stream_);
  lineOpen_ = false;
}

void TerminalProgress::DrawBar() {
  const int total = upper_ - lower_;
  const int done = position_ - lower_;
  const int filled = total > 0 ? done * kBarWidth / total : kBarWidth;
  const std::string bar = std::string(static_cast<size_t>(filled), '#') +
                          std::string(static_cast<size_t>(kBarWidth - filled), '.');
  std::fprintf(stream_, "\r[%s] %d/%d", bar.c_str(), done, total);
  std::fflush(stream_);
  lineOpen_ = true;
}

}  // namespace rimbalo
