#pragma once
#include <memory>

#include "generate/SpreadsheetModel.h"
#include "generate/native/PdfExportQueue.h"

namespace rimbalo {

// The workbooks collection of the native application.
class NativeWorkbooks : public Workbooks {
 public:
  explicit NativeWorkbooks(std::shared_ptr<PdfExportQueue> exports)
      : exports_(std::move(exports)) {}
  // Opens an .xlsx package; a missing or broken file throws with the engine's description.
  std::unique_ptr<Workbook> Open(const std::filesystem::path& file) override;

 private:
  std::shared_ptr<PdfExportQueue> exports_;
};

}  // namespace rimbalo
