#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rimbalo {

// How a PdfRenderer looks for LibreOffice and bounds its work.
struct PdfRendererOptions {
  // Use this program instead of searching for LibreOffice; nothing is found when it is
  // not an executable file.
  std::optional<std::filesystem::path> executable;
  int maxBatchFiles = 25;  // files per process: memory grows with long batches
  int maxProcesses = 0;    // 0: OfficePoolSize for the documents
  // A batch's time limit: the base, plus this much per unit of work (a file's weight,
  // about one company's two sheets).
  std::chrono::milliseconds batchTimeBase{30000};
  std::chrono::milliseconds batchTimePerFile{5000};
  // Use this program to join documents instead of searching for pdfunite; none when it
  // is not an executable file.
  std::optional<std::filesystem::path> joiner{};
  // Render filled workbooks with LibreOffice processes that hold the template loaded,
  // where this build has them and the pages come out the same (not with `executable`).
  bool warm = true;
  // The clock the batch time limits run on; the steady clock when empty. A test's clock
  // lets time pass only once its stand-in has done what it does before it hangs.
  std::function<std::chrono::steady_clock::time_point()> clock{};
  // Told of each document made from its saved workbook after the warm way failed for it
  // (an empty path: for every document of the run), with LibreOffice's reason. The caller
  // chooses where that goes; nothing is told when empty.
  std::function<void(const std::filesystem::path& document, const std::string& reason)>
      madeFromSavedWorkbook{};
  // Draw pages with the program's own renderer wherever it draws the template, LibreOffice
  // only for the rest; off, every document goes to LibreOffice.
  bool nativePages = true;
  // Told once per run, with the reason, when a document goes to LibreOffice because the
  // program's own renderer does not draw what its template holds.
  std::function<void(const std::string& reason)> drawnByOffice{};
};

// What became of one file given to PdfRenderer::Render.
struct RenderOutcome {
  std::filesystem::path pdf;  // the rendered document, when `error` is empty
  std::string error;          // why it was not rendered
};

// Turns workbook files into PDF documents with LibreOffice, headless, in child processes
// that each use a private seeded profile: batches run in parallel up to OfficePoolSize,
// each under a time limit; what is missing afterwards is tried once more.
class PdfRenderer {
 public:
  explicit PdfRenderer(PdfRendererOptions options = {});

  // Whether a LibreOffice program was found.
  bool Available() const { return executable_.has_value(); }
  const std::optional<std::filesystem::path>& Executable() const { return executable_; }
  // The program that joins documents rendered in parts, when one was found.
  const std::optional<std::filesystem::path>& Joiner() const { return joiner_; }
  const PdfRendererOptions& Options() const { return options_; }

  // Renders `sources` (absolute paths with distinct stems) into `workFolder`/out, keeping
  // profiles and the log in `workFolder`. `weights` (one per source, 1 when left out)
  // say how much work each is, so a big workbook gets a batch and time of its own. Calls
  // `onPoll` with the number of documents done about every 50 ms while waiting. When
  // `stopRequested` says so, the processes are ended at once, their unfinished documents
  // removed, and nothing more is started. Returns one outcome per source, in order.
  std::vector<RenderOutcome> Render(const std::vector<std::filesystem::path>& sources,
                                    const std::filesystem::path& workFolder,
                                    const std::function<void(int done)>& onPoll,
                                    const std::vector<int>& weights = {},
                                    const std::function<bool()>& stopRequested = {}) const;

 private:
  PdfRendererOptions options_;
  std::optional<std::filesystem::path> executable_;
  std::optional<std::filesystem::path> joiner_;
};

}  // namespace rimbalo
