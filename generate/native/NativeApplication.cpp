#include "generate/native/NativeApplication.h"

#include "generate/native/NativeWorkbooks.h"

namespace rimbalo {

std::unique_ptr<Workbooks> NativeApplication::GetWorkbooks() {
  return std::make_unique<NativeWorkbooks>(exports_);
}

std::vector<FailedExport> NativeApplication::FinishPendingExports(Progress& progress) {
  return exports_->Finish(progress);
}

}  // namespace rimbalo
