#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generate/SpreadsheetModel.h"
#include "generate/pdf/NativePages.h"
#include "generate/pdf/PdfDrawingPool.h"
#include "generate/pdf/PdfRenderer.h"
#include "generate/pdf/WarmRenderer.h"
#include "xlsx/Workbook.h"

namespace rimbalo {

// The PDF exports of one application: each export stages a snapshot of the workbook in
// a private folder under the system's temporary folder; what the warm renderer can stand
// for goes to it at once, so its processes start and render while the run goes on.
// Finish renders the rest and moves each document to the place asked for. Never replaces
// a file.
class PdfExportQueue {
 public:
  // Sheets per rendered part of a big workbook: LibreOffice's memory grows with every
  // sheet of a document, so a workbook beyond this is rendered in parts and joined.
  static constexpr int kPartSheets = 40;
  // Documents of at most this many sheets are drawn on worker threads.
  static constexpr int kPooledSheets = 4;

  explicit PdfExportQueue(std::shared_ptr<const PdfRenderer> renderer,
                          int partSheets = kPartSheets);
  // Removes the staging folder with whatever is still in it.
  ~PdfExportQueue();
  PdfExportQueue(const PdfExportQueue&) = delete;
  PdfExportQueue& operator=(const PdfExportQueue&) = delete;

  // Stages `book` as it is now for the document `target`. Throws AutomationError when no
  // renderer is installed, `target` exists or is already asked for, or staging fails.
  // `filled` tells the workbook as its template's sheets and the writes made into them,
  // for the warm renderer; left empty, the snapshot is rendered.
  void Stage(xlsx::Workbook& book, const std::filesystem::path& target,
             const std::filesystem::path& templateFile = {}, std::vector<FilledSheet> filled = {},
             int templateSheets = 0);
  // Asked between the sheets of a document of many pages that the program draws at once:
  // when it says so, the document is left unmade (told as not made for the stop).
  void WatchForStop(std::function<bool()> stopRequested) {
    stopRequested_ = std::move(stopRequested);
  }
  // Moved as the sheets of a document of many pages are drawn: its companies, in the PDF
  // phase of the run.
  void ReportPagesTo(Progress& progress) { pagesProgress_ = &progress; }
  // Starts the warm renderer for exports of `companies` companies from `templateFile`
  // still to be staged, so LibreOffice starts while the workbooks are made.
  void Prepare(const std::filesystem::path& templateFile, int companies);
  // Renders what was staged, moving `progress` to the number of companies whose pages
  // are done (of all staged), joins the parts, moves the documents into place and
  // empties the staging folder. Returns the failures in the order the
  // exports were asked for.
  std::vector<FailedExport> Finish(Progress& progress);

 private:
  struct Pending {
    std::vector<std::filesystem::path> snapshots;  // one, or the parts in order
    std::vector<int> weights;  // rendering work per snapshot, in companies (two sheets each)
    std::filesystem::path target;
    int companies = 1;
    // The warm renderer's documents that make this one, in page order; none when it
    // goes the cold way.
    std::vector<int> warmParts;
    // By company, the warm documents that hold its pages.
    std::vector<std::vector<int>> companyParts;
    // The document the program's own renderer drew, when it drew it.
    std::filesystem::path drawn;
    int drawing = -1;  // its number in the drawing pool, when drawn there
  };
  // Whether the warm renderer may render documents made from `templateFile`; starts it
  // with the first.
  bool UseWarm(const std::filesystem::path& templateFile);
  // Draws `book` with the program's own renderer into the staging folder, when it draws
  // what its template holds; false leaves it to LibreOffice.
  bool StageDrawn(xlsx::Workbook& book, const std::vector<FilledSheet>& filled, Pending& pending);
  // Gives a filled workbook to the warm renderer: a document of many companies in parts
  // rendered side by side, when they can be joined.
  void AddWarm(Pending& pending, std::vector<FilledSheet> filled, int templateSheets);
  // The companies whose pages the warm renderer has rendered.
  int WarmCompaniesDone() const;
  // Waits for the warm renderer and ends it; by pending export, the document it made
  // (empty where the snapshot must be rendered) or in `stopped` the exports it dropped
  // for a stop.
  // `coldWhy` says, for each export it left to the snapshot, why.
  std::vector<std::filesystem::path> FinishWarm(Progress& progress, std::vector<bool>& stopped,
                                                std::vector<std::string>& coldWhy);
  // The staging folder, made on first use.
  const std::filesystem::path& StagingFolder();
  // Runs `save`, a snapshot's save into the staging folder, as an engine call; a full
  // temporary folder is told as such.
  void SaveSnapshot(const std::function<void()>& save);
  // Removes the staging folder, if any.
  void RemoveStagingFolder();
  // Joins the rendered parts of one export into one document in the staging folder;
  // returns it, or the failure in `error`.
  std::filesystem::path JoinParts(const std::vector<std::filesystem::path>& parts,
                                  std::string& error);

  std::shared_ptr<const PdfRenderer> renderer_;
  std::filesystem::path staging_;
  std::filesystem::path tempBase_;  // the temporary folder the staging folder is made in
  int stagingTicket_ = -1;          // the staging folder as tracked for removal on a signal
  std::vector<Pending> pending_;
  std::set<std::filesystem::path> targets_;  // every target asked for in this run
  int counter_ = 0;
  int partSheets_;
  std::unique_ptr<WarmRenderer> warm_;    // from the first warm export to Finish
  std::filesystem::path warmTemplate_;    // the one template it renders from
  bool warmRefused_ = false;              // it could not be started: all goes the cold way
  std::unique_ptr<NativePages> native_;   // none when every document goes to LibreOffice
  std::unique_ptr<PdfDrawingPool> pool_;  // draws small documents beside the run
  bool toldOfficeWay_ = false;            // why a document went to LibreOffice, told once
  std::function<bool()> stopRequested_;
  Progress* pagesProgress_ = nullptr;
};

}  // namespace rimbalo
