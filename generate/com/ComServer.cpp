/*
 * Finds the spreadsheet application by its ProgID and starts it in a process of its own. The
 * registration check is a lookup and starts nothing.
 */
#include "generate/com/ComServer.h"

#include <ole2.h>

#include "base/ComInit.h"

namespace rimbalo::com {

bool IsApplicationRegistered() {
  EnsureComInitialised();
  CLSID clsid;
  return SUCCEEDED(CLSIDFromProgID(kProgId, &clsid));
}

DispatchRef CreateRegisteredApplication() {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(kProgId, &clsid))) return {};
  IUnknown* unknown = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&unknown)))) {
    return {};
  }
  IDispatch* dispatch = nullptr;
  HRESULT hr = OleRun(unknown);
  if (SUCCEEDED(hr))
    hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  // Released on success and failure alike; the dispatch interface holds its own reference, so the
  // object lives on.
  unknown->Release();
  if (FAILED(hr)) return {};
  return DispatchRef::Adopt(dispatch);
}

}  // namespace rimbalo::com
