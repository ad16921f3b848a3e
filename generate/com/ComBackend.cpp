#include "generate/com/ComBackend.h"

#include "generate/com/ComModel.h"
#include "generate/com/ComServer.h"

namespace rimbalo::com {

ComBackend::ComBackend() : factory_(CreateRegisteredApplication) {}

std::unique_ptr<Application> ComBackend::Start() {
  // The job may run on any thread: COM is set up on the one that starts the application
  // and stays until the application object is released there.
  auto apartment = std::make_unique<ComApartment>();
  if (!apartment->Usable()) return nullptr;
  DispatchRef application = factory_ ? factory_() : DispatchRef();
  if (!application) return nullptr;
  return std::make_unique<ComApplication>(std::move(apartment), std::move(application));
}

}  // namespace rimbalo::com
