#pragma once
#include <cstdio>

#include "generate/Progress.h"

namespace rimbalo {

// The run's progress on a stream: a bar redrawn in place on a terminal, plain
// "[done/total]" lines otherwise (logs, pipes), each step once.
class TerminalProgress : public Progress {
 public:
  // Draws on `stream`; `asBar` for a terminal.
  TerminalProgress(std::FILE* stream, bool asBar);
  void SetRange(int lower, int upper) override;
  void SetPosition(int position) override;
  // Ends a bar line left open, so that the next text starts on a line of its own.
  void EndLine();

 private:
  // Writes the bar for the current position over the line.
  void DrawBar();

  std::FILE* stream_;
  bool asBar_;
  int lower_ = 0;
  int upper_ = 0;
  int position_ = 0;
  bool lineOpen_ = false;
};

}  // namespace rimbalo
