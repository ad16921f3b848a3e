#pragma once
#include <memory>

#include "generate/SpreadsheetModel.h"
#include "generate/pdf/PdfRenderer.h"

namespace rimbalo {

// The backend on every platform: the native workbook engine, with LibreOffice making
// the PDF documents after the run's loop.
class NativeBackend : public SpreadsheetBackend {
 public:
  explicit NativeBackend(PdfRendererOptions pdf = {});
  std::unique_ptr<Application> Start() override;
  // Whether LibreOffice was found.
  bool CanExportPdf() const override;

 private:
  std::shared_ptr<const PdfRenderer> renderer_;
};

}  // namespace rimbalo
