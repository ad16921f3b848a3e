#pragma once
#include <memory>

#include "generate/SpreadsheetModel.h"
#include "generate/native/PdfExportQueue.h"
#include "xlsx/SaveGroup.h"

namespace rimbalo {

// The application object of the native backend: the engine stands in for the
// spreadsheet application, LibreOffice for its PDF export.
class NativeApplication : public Application {
 public:
  // Saves on this thread are grouped for their sync until the application is gone.
  explicit NativeApplication(std::shared_ptr<const PdfRenderer> renderer)
      : exports_(std::make_shared<PdfExportQueue>(std::move(renderer))),
        saves_(std::make_unique<xlsx::SaveGroup>()) {}
  // A version the job accepts: the engine does all the job asks of the application.
  std::string GetVersion() override { return "16.0"; }
  std::unique_ptr<Workbooks> GetWorkbooks() override;
  // Nothing to show or hide.
  void PutVisible(bool) override {}
  // Nothing runs apart from this process; objects still held stay usable until released.
  void Quit() override {}
  // Gives the saved workbooks still pending their names, then makes the PDF documents.
  std::vector<FailedExport> FinishPendingExports(Progress& progress) override;

 private:
  std::shared_ptr<PdfExportQueue> exports_;
  std::unique_ptr<xlsx::SaveGroup> saves_;
};

}  // namespace rimbalo
