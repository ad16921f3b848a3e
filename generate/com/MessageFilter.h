#pragma once
#include <windows.h>

#include <objbase.h>

#include <chrono>

namespace rimbalo::com {

// Asks again, for up to `busy`, a call the application rejected as busy, instead of
// failing it at once; registered on the run's thread while its application lives, and the
// earlier filter put back when it goes.
class BusyRetryFilter final : public IMessageFilter {
 public:
  explicit BusyRetryFilter(std::chrono::milliseconds busy);
  ~BusyRetryFilter();
  BusyRetryFilter(const BusyRetryFilter&) = delete;
  BusyRetryFilter& operator=(const BusyRetryFilter&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives as long as its owner
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override;
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD elapsed, DWORD rejectType) override;
  DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override;

 private:
  DWORD busyMilliseconds_;
  IMessageFilter* previous_ = nullptr;
  bool registered_ = false;
};

}  // namespace rimbalo::com
