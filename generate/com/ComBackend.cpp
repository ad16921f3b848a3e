#include "generate/com/ComBackend.h"

#include "generate/com/ComModel.h"
#include "generate/com/ComServer.h"
#include "generate/com/InstanceProcess.h"

namespace rimbalo::com {

ComBackend::ComBackend() : factory_(CreateRegisteredApplication) {}

std::unique_ptr<Application> ComBackend::Start() {
  // The job may run on any thread: COM is set up on the one that starts the application
  // and stays until the application object is released there.
  auto apartment = std::make_unique<ComApartment>();
  if (!apartment->Usable()) return nullptr;
  // Seen before asking, so that an instance handed over from these is known as not ours.
  const std::set<DWORD> runningBefore = ProcessesWithWindowClass(kApplicationWindowClass);
  DispatchRef application = factory_ ? factory_() : DispatchRef();
  if (!application) return nullptr;
  auto started = std::make_unique<ComApplication>(
      std::move(apartment), std::move(application),
      std::make_unique<ComSession>(options_.limits, options_.printerInstalled));
  started->Claim(runningBefore);
  return started;
}

}  // namespace rimbalo::com
