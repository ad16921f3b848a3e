#pragma once
#include <string>

namespace rimbalo {

// The stretches of a run the bar moves through, in order: the sheet copies of one
// workbook for all, filling and saving, then rendering the PDFs.
enum class RunPhase { SheetCopies, Companies, Pdfs };

// The main window's progress bar, as the arrangements drive it, and the way back from the
// window: whether the user asked the run to stop.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void SetRange(int lower, int upper) = 0;
  virtual void SetPosition(int position) = 0;
  // The ranges and positions that follow belong to `phase`.
  virtual void BeginPhase(RunPhase /*phase*/) {}
  // The run's PDFs are made after its workbooks, in the PDF phase: until then no company
  // that is to have one is finished.
  virtual void PdfsMadeLater() {}
  // A text shown on the bar, such as 「37/100社 PDF作成中」; empty shows none.
  virtual void SetText(const std::string& /*text*/) {}
  // Whether the user asked the run to stop; a run stops after the company in hand.
  virtual bool StopRequested() const { return false; }
};

}  // namespace rimbalo
