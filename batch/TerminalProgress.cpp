#include "batch/TerminalProgress.h"

#include <algorithm>

namespace rimbalo {
namespace {

// Writes `text` in one call: stderr has no buffer, and a formatted print into it is one
// write per character on Windows, each a round trip to a console.
void WriteWhole(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

constexpr int kBarWidth = 40;
// The full-width space that sets the time left apart from the count and phase.
constexpr char kIdeographicSpace[] = "\xE3\x80\x80";

// The columns `text` takes on a terminal: the run's texts are ASCII and full-width
// Japanese, two columns a character.
size_t Columns(const std::string& text) {
  size_t columns = 0;
  for (unsigned char c : text) {
    if (c < 0x80) {
      ++columns;
    } else if (c >= 0xC0) {
      columns += 2;
    }
  }
  return columns;
}

}  // namespace

TerminalProgress::TerminalProgress(std::FILE* stream, bool asBar)
    : stream_(stream), asBar_(asBar) {}

void TerminalProgress::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = std::max(lower, upper);
  position_ = std::clamp(position_, lower_, upper_);
}

void TerminalProgress::SetPosition(int position) {
  position = std::clamp(position, lower_, upper_);
  if (position == position_) return;
  position_ = position;
  if (asBar_ && !text_.empty()) DrawBar();
}

void TerminalProgress::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  if (text_.empty()) return;
  if (asBar_) {
    DrawBar();
    return;
  }
  // A log line for each count and phase; the time left alone is no news.
  std::string countAndPhase = text_.substr(0, text_.find(kIdeographicSpace));
  if (countAndPhase == printed_) return;
  printed_ = std::move(countAndPhase);
  WriteWhole(stream_, text_ + "\n");
}

void TerminalProgress::EndLine() {
  if (!lineOpen_) return;
  std::fputc('\n', stream_);
  std::fflush(stream_);
  lineOpen_ = false;
  drawnWidth_ = 0;
}

void TerminalProgress::DrawBar() {
  const int total = upper_ - lower_;
  const int done = position_ - lower_;
  const int filled = total > 0 ? done * kBarWidth / total : 0;
  std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] " + text_;
  const size_t width = Columns(line);
  // Blanks over what a longer text before left on the line.
  if (width < drawnWidth_) line += std::string(drawnWidth_ - width, ' ');
  drawnWidth_ = width;
  WriteWhole(stream_, "\r" + line);
  lineOpen_ = true;
}

}  // namespace rimbalo
