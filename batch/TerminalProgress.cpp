#include "batch/TerminalProgress.h"

#include <algorithm>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace rimbalo {
namespace {

// Writes `text` in one call: stderr has no buffer, and a formatted print into it is one
// write per character on Windows, each a round trip to a console.
void WriteWhole(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

constexpr int kBarWidth = 40;
// The narrowest bar still drawn on a narrow terminal before the text is cut.
constexpr int kNarrowestBar = 10;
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

// The longest start of `text` that takes no more than `columns`, cut between characters.
std::string CutToColumns(const std::string& text, size_t columns) {
  size_t used = 0, end = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t bytes = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    const size_t width = c < 0x80 ? 1 : 2;
    if (used + width > columns) break;
    used += width;
    i = std::min(text.size(), i + bytes);
    end = i;
  }
  return text.substr(0, end);
}

}  // namespace

int TerminalColumns(int fd) {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &info))
    return info.srWindow.Right - info.srWindow.Left + 1;
#else
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  const char* columns = std::getenv("COLUMNS");
  const int fromEnvironment = columns ? std::atoi(columns) : 0;
  return std::max(0, fromEnvironment);
}

TerminalProgress::TerminalProgress(std::FILE* stream, bool asBar, std::function<int()> columns)
    : stream_(stream), asBar_(asBar), columns_(std::move(columns)) {}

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
  // The bar and the text within the line the terminal has, the bar narrowed first.
  const int columns = columns_ ? columns_() : 0;
  const int room = columns > 0 ? columns - 1 : 0;
  int barWidth = kBarWidth;
  std::string text = text_;
  if (room > 0) {
    const int textWidth = static_cast<int>(Columns(text));
    barWidth =
        std::clamp(room - 3 - textWidth, std::min(kNarrowestBar, std::max(0, room - 3)), kBarWidth);
    text = CutToColumns(text, static_cast<size_t>(std::max(0, room - 3 - barWidth)));
  }
  const int filled = total > 0 ? done * barWidth / total : 0;
  std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(barWidth - filled), '.') + "] " + text;
  const size_t width = Columns(line);
  // Blanks over what a longer text before left on the line.
  if (width < drawnWidth_) line += std::string(drawnWidth_ - width, ' ');
  drawnWidth_ = width;
  WriteWhole(stream_, "\r" + line);
  lineOpen_ = true;
}

}  // namespace rimbalo
