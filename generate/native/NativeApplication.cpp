/*
 * Gives each workbooks collection the same shared export queue. Finishing places the pending saves
 * first and runs the exports after that, so save failures come before export failures in the
 * returned list.
 */
#include "generate/native/NativeApplication.h"

#include "generate/native/NativeWorkbooks.h"

namespace rimbalo {

std::unique_ptr<Workbooks> NativeApplication::GetWorkbooks() {
  return std::make_unique<NativeWorkbooks>(exports_);
}

std::vector<FailedExport> NativeApplication::FinishPendingExports(Progress& progress) {
  std::vector<FailedExport> failed;
  for (const auto& failure : saves_->Place()) {
    failed.push_back({failure.target, "ファイル" + xlsx::QuotedFileName(failure.target) + failure.reason,
                      failure.lastSaved});
  }
  for (FailedExport& failure : exports_->Finish(progress)) failed.push_back(std::move(failure));
  return failed;
}

}  // namespace rimbalo
