#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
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
  bool part = false;       // some pages of a document joined from several
};

// What became of one document given to WarmRenderer::Render.
struct WarmOutcome {
  std::filesystem::path pdf;  // the rendered document, when `coldInstead` is false
  bool coldInstead = false;   // render the saved workbook instead; `why` says why
  bool stopped = false;       // abandoned for the run's stop: neither rendered nor to be
  std::string why;
};

// How a WarmRenderer starts LibreOffice and bounds its work.
struct WarmRendererOptions {
  std::filesystem::path program;
  std::optional<std::filesystem::path> joiner;
  int processes = 0;                               // 0: OfficePoolSize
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

// Renders filled workbooks to PDF with LibreOffice processes (as many as the CPUs and
// memory the run may use keep busy) that each load the template once and, per document,
// repeat the run's writes and export: no workbook is imported per document. A process
// starts as soon as there is a document for it, so starting overlaps the work that makes
// the next documents. Each document has a time limit; a process that fails, crashes or
// hangs is ended and replaced, and the document tried once more. Whatever still fails,
// or cannot be told this way, is left to the cold path. The processes end with Finish,
// or with the renderer.
class WarmRenderer {
 public:
  // Renders from `templateFile` into `workFolder`; throws when the template cannot be
  // copied there.
  WarmRenderer(WarmRendererOptions options, const std::filesystem::path& templateFile,
               const std::filesystem::path& workFolder);
  // Ends the processes, abandoning what they have in hand.
  ~WarmRenderer();
  WarmRenderer(const WarmRenderer&) = delete;
  WarmRenderer& operator=(const WarmRenderer&) = delete;

  // Whether this build has the warm path at all.
  static bool Supported() { return WarmOffice::Supported(); }

  // Queues `document` and returns its number (from 0); starts another process while
  // there are fewer than documents and the pool allows.
  int Add(WarmDocument document);

  // Starts processes for `documents` documents still to be added, so their start
  // overlaps the work that makes them.
  void StartProcesses(int documents);

  // Whether document `document` is dealt with: rendered, or left to the cold path.
  bool Settled(int document) const;

  // Waits for every document added, calling `onPoll` with the number done about every
  // 50 ms. When `stopRequested` says so, the processes are ended at once and every
  // document not finished is marked stopped. Ends the processes; one outcome per
  // document, in order.
  std::vector<WarmOutcome> Finish(const std::function<void(int done)>& onPoll,
                                  const std::function<bool()>& stopRequested = {});

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace rimbalo
