#include "base/ComInit.h"

#ifdef _WIN32
#include <windows.h>

#include <objbase.h>
#endif

namespace rimbalo {

#ifdef _WIN32
ComApartment::ComApartment() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  owned_ = SUCCEEDED(hr);  // S_OK or S_FALSE: each needs its CoUninitialize
  // Already initialised multithreaded by someone else: calls still work from here.
  usable_ = owned_ || hr == RPC_E_CHANGED_MODE;
}

ComApartment::~ComApartment() {
  if (owned_) CoUninitialize();
}

bool EnsureComInitialised() {
  thread_local ComApartment com;
  return com.Usable();
}
#else
ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

bool EnsureComInitialised() {
  return true;
}
#endif

}  // namespace rimbalo
