#include "generate/com/ComInit.h"

#ifdef _WIN32
#include <windows.h>

#include <objbase.h>
#endif

namespace rimbalo {

#ifdef _WIN32
namespace {

// Initialises COM for the thread it belongs to and undoes that when the thread ends.
class ThreadCom {
 public:
  ThreadCom() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    owned_ = SUCCEEDED(hr);  // S_OK or S_FALSE: each needs its CoUninitialize
    // Already initialised multithreaded by someone else: calls still work from here.
    usable_ = owned_ || hr == RPC_E_CHANGED_MODE;
  }
  ~ThreadCom() {
    if (owned_) CoUninitialize();
  }
  bool Usable() const { return usable_; }

 private:
  bool owned_ = false;
  bool usable_ = false;
};

}  // namespace

bool EnsureComInitialised() {
  thread_local ThreadCom com;
  return com.Usable();
}
#else
bool EnsureComInitialised() {
  return true;
}
#endif

}  // namespace rimbalo
