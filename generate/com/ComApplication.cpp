/*
 * Drives the spreadsheet application as a whole by calling its dispatch object by name. A read
 * returns a variant that is turned into text or wrapped as a workbooks object, and a write passes
 * its value as a single argument.
 */
#include "generate/com/ComApplication.h"

#include "generate/com/ComWorkbooks.h"
#include "generate/com/DispatchCall.h"
#include "generate/com/WideText.h"

namespace rimbalo::com {

std::string ComApplication::GetVersion() {
  Variant version = Invoke(application_, kVersion, CallKind::Get);
  // A version that is not text reads as no number, which the job refuses.
  if (V_VT(version.Get()) != VT_BSTR &&
      FAILED(VariantChangeType(version.Get(), version.Get(), 0, VT_BSTR))) {
    return {};
  }
  BSTR text = V_BSTR(version.Get());
  // A null BSTR is COM's way of writing an empty text, so it must not reach the conversion.
  return text ? Utf8FromWide({text, SysStringLen(text)}) : std::string();
}

std::unique_ptr<Workbooks> ComApplication::GetWorkbooks() {
  return std::make_unique<ComWorkbooks>(InvokeForObject(application_, kWorkbooks, CallKind::Get));
}

void ComApplication::PutVisible(bool visible) {
  std::vector<Variant> args;
  args.push_back(Variant::Bool(visible));
  Invoke(application_, kVisible, CallKind::Put, std::move(args));
}

void ComApplication::Quit() {
  Invoke(application_, kQuit, CallKind::Method);
}

}  // namespace rimbalo::com
