#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "shared/Progress.h"

namespace rimbalo {

// The run's progress on a stream: a bar with the run's text redrawn in place on a
// terminal; plain lines otherwise (logs, pipes), one for each count and phase.
class TerminalProgress : public Progress {
 public:
  // Draws on `stream`; `asBar` for a terminal `columns` wide (asked at each drawing, as the
  // terminal may change; none or 0: unknown). The bar line is kept short of the last column,
  // so the terminal never wraps it onto a line of its own that the next drawing would leave.
  TerminalProgress(std::FILE* stream, bool asBar, std::function<int()> columns = {});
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
  std::function<int()> columns_;
  int lower_ = 0;
  int upper_ = 0;
  int position_ = 0;
  std::string text_;
  std::string printed_;    // plain lines: the count and phase of the last line
  size_t drawnWidth_ = 0;  // bar: the columns the last drawing took
  bool lineOpen_ = false;
};

// The width of the terminal `fd` writes to, else COLUMNS from the environment; 0 when neither
// says.
int TerminalColumns(int fd);

}  // namespace rimbalo
