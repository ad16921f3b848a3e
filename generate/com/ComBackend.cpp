#include "generate/com/ComBackend.h"

#include "generate/com/ComModel.h"
#include "generate/com/ComServer.h"

namespace rimbalo::com {

ComBackend::ComBackend() : factory_(CreateRegisteredApplication) {}

std::unique_ptr<Application> ComBackend::Start() {
  DispatchRef application = factory_ ? factory_() : DispatchRef();
  if (!application) return nullptr;
  return std::make_unique<ComApplication>(std::move(application));
}

}  // namespace rimbalo::com
