#pragma once
#include <cstdio>
#include <string>

#include "shared/Progress.h"

namespace rimbalo {

// The run's progress on a stream: a bar with the run's text redrawn in place on a
// terminal; plain lines otherwise (logs, pipes), one for each count and phase.
class TerminalProgress : public Progress {
 public:
  // Draws on `stream`; `asBar` for a terminal.
  TerminalProgress(std::FILE* stream, bool asBar);
  void SetRange(int lower, int upper) override;
  void SetPosition(int position) override;
  void SetText(const std::string& text) override;
  // Ends a bar line left open, so that the next text starts on a line of its own.
  void EndLine();

 private:
  // Writes the bar and the text over the line.
  void DrawBar();

  std::FILE* stream_;
  bool asBar_;
  int lower_ = 0;
  int upper_ = 0;
  int position_ = 0;
  std::string text_;
  std::string printed_;    // plain lines: the count and phase of the last line
  size_t drawnWidth_ = 0;  // bar: the columns the last drawing took
  bool lineOpen_ = false;
};

}  // namespace rimbalo
