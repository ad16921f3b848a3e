/*
 * Decides at run time on Windows and at compile time elsewhere; the COM path leaves `pdf` unused,
 * the native one takes it over.
 */
#include "generate/BackendChoice.h"

#include "generate/native/NativeBackend.h"

#ifdef _WIN32
#include "generate/com/ComBackend.h"
#include "generate/com/ComServer.h"
#endif

namespace rimbalo {

std::unique_ptr<SpreadsheetBackend> ChooseBackend(PdfRendererOptions pdf) {
#ifdef _WIN32
  if (com::IsApplicationRegistered()) return std::make_unique<com::ComBackend>();
#endif
  return std::make_unique<NativeBackend>(std::move(pdf));
}

}  // namespace rimbalo
