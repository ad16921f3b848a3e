/*
 * Starts applications that share one PdfRenderer, built once from the options given.
 */
#include "generate/native/NativeBackend.h"

#include "generate/native/NativeModel.h"

namespace rimbalo {

NativeBackend::NativeBackend(PdfRendererOptions pdf)
    : renderer_(std::make_shared<const PdfRenderer>(std::move(pdf))) {}

std::unique_ptr<Application> NativeBackend::Start() {
  return std::make_unique<NativeApplication>(renderer_);
}

bool NativeBackend::CanExportPdf() const {
  // With nativePages set, PDF export is possible even where LibreOffice is absent.
  return renderer_->Available() || renderer_->Options().nativePages;
}

}  // namespace rimbalo
