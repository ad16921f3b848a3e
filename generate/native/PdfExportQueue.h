#pragma once
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "generate/SpreadsheetModel.h"
#include "generate/pdf/PdfRenderer.h"
#include "xlsx/Workbook.h"

namespace rimbalo {

// The PDF exports of one application: each export stages a snapshot of the workbook in
// a private folder under the system's temporary folder, and Finish renders them all at
// once and moves each document to the place asked for. Never replaces a file.
class PdfExportQueue {
 public:
  // Sheets per rendered part of a big workbook: LibreOffice's memory grows with every
  // sheet of a document, so a workbook beyond this is rendered in parts and joined.
  static constexpr int kPartSheets = 40;

  explicit PdfExportQueue(std::shared_ptr<const PdfRenderer> renderer,
                          int partSheets = kPartSheets);
  // Removes the staging folder with whatever is still in it.
  ~PdfExportQueue();
  PdfExportQueue(const PdfExportQueue&) = delete;
  PdfExportQueue& operator=(const PdfExportQueue&) = delete;

  // Stages `book` as it is now for the document `target`. Throws AutomationError when no
  // renderer is installed, `target` exists or is already asked for, or staging fails.
  void Stage(const xlsx::Workbook& book, const std::filesystem::path& target);
  // Renders what was staged, moving `progress` to the number of documents done (of parts
  // done, when a workbook is rendered in parts), joins the parts, moves the documents
  // into place and empties the staging folder. Returns the failures in the order the
  // exports were asked for.
  std::vector<FailedExport> Finish(Progress& progress);

 private:
  struct Pending {
    std::vector<std::filesystem::path> snapshots;  // one, or the parts in order
    std::vector<int> weights;  // rendering work per snapshot, in companies (two sheets each)
    std::filesystem::path target;
  };
  // The staging folder, made on first use.
  const std::filesystem::path& StagingFolder();
  // Removes the staging folder, if any.
  void RemoveStagingFolder();
  // Joins the rendered parts of one export into one document in the staging folder;
  // returns it, or the failure in `error`.
  std::filesystem::path JoinParts(const std::vector<std::filesystem::path>& parts,
                                  std::string& error);

  std::shared_ptr<const PdfRenderer> renderer_;
  std::filesystem::path staging_;
  int stagingTicket_ = -1;  // the staging folder as tracked for removal on a signal
  std::vector<Pending> pending_;
  std::set<std::filesystem::path> targets_;  // every target asked for in this run
  int counter_ = 0;
  int partSheets_;
};

}  // namespace rimbalo
