#pragma once
#include <memory>

#include "generate/SpreadsheetModel.h"
#include "generate/native/OpenWorkbook.h"
#include "generate/native/PdfExportQueue.h"

namespace rimbalo {

// A workbook open in the engine; its PDF exports go to the application's queue.
class NativeWorkbook : public Workbook {
 public:
  NativeWorkbook(std::shared_ptr<OpenWorkbook> book, std::shared_ptr<PdfExportQueue> exports)
      : book_(std::move(book)), exports_(std::move(exports)) {}
  std::unique_ptr<Sheets> GetSheets() override;
  // Saves as .xlsx; an existing file is never replaced (throws, naming it).
  void SaveAs(const std::filesystem::path& file) override;
  // Stages the workbook as it is now; the document is made by FinishPendingExports.
  void ExportAsFixedFormat(const std::filesystem::path& file) override;
  // Nothing to do: the engine never asks whether to save.
  void PutSaved(bool) override {}

 private:
  std::shared_ptr<OpenWorkbook> book_;
  std::shared_ptr<PdfExportQueue> exports_;
};

}  // namespace rimbalo
