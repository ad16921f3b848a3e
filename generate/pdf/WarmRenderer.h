#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "generate/pdf/FilledSheet.h"
#include "generate/pdf/WarmOffice.h"

namespace rimbalo {

// One PDF document as the sheets of its filled workbook in tab order.
struct WarmDocument {
  std::vector<FilledSheet> sheets;
  int templateSheets = 0;  // sheets of the template the workbook was opened from
};

// What became of one document given to WarmRenderer::Render.
struct WarmOutcome {
  std::filesystem::path pdf;  // the rendered document, when `coldInstead` is false
  bool coldInstead = false;   // render the saved workbook instead; `why` says why
  std::string why;
};

// How a WarmRenderer starts LibreOffice and bounds its work.
struct WarmRendererOptions {
  std::filesystem::path program;
  std::optional<std::filesystem::path> joiner;
  int processes = 0;                               // 0: one per core
  std::chrono::milliseconds timeBase{30000};       // start, or one document
  std::chrono::milliseconds timePerCompany{5000};  // more per two sheets of a document
};

// The groups of `sheets` exported together: runs in rising template order, so each is
// a selection of the template's sheets. Indexes into `sheets`.
std::vector<std::vector<int>> WarmParts(const std::vector<FilledSheet>& sheets);

// Why the warm path cannot stand for the saved workbook of `document`, empty when it
// can: pages would differ where headers or footers number pages across a document made
// of several exports, or print a name the saved workbook changes.
std::string WarmRefusal(const WarmDocument& document, const TemplateFacts& facts, bool canJoin);

// Renders filled workbooks to PDF with LibreOffice processes (one per core) that each
// load the template once and, per document, repeat the run's writes and export: no
// workbook is imported per document. Each document has a time limit; a process that
// fails, crashes or hangs is ended and replaced, and the document tried once more.
// Whatever still fails, or cannot be told this way, is left to the cold path.
class WarmRenderer {
 public:
  explicit WarmRenderer(WarmRendererOptions options) : options_(std::move(options)) {}

  // Whether this build has the warm path at all.
  static bool Supported() { return WarmOffice::Supported(); }

  // Renders `documents` from `templateFile` into `workFolder`, calling `onPoll` with the
  // number of documents done about every 50 ms. One outcome per document, in order.
  std::vector<WarmOutcome> Render(const std::filesystem::path& templateFile,
                                  const std::vector<WarmDocument>& documents,
                                  const std::filesystem::path& workFolder,
                                  const std::function<void(int done)>& onPoll) const;

 private:
  WarmRendererOptions options_;
};

}  // namespace rimbalo
