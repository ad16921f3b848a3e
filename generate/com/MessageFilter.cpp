#include "generate/com/MessageFilter.h"

namespace rimbalo::com {
namespace {

constexpr DWORD kRetryAfterMilliseconds = 100;

}  // namespace

BusyRetryFilter::BusyRetryFilter(std::chrono::milliseconds busy)
    : busyMilliseconds_(static_cast<DWORD>(busy.count())) {
  registered_ = SUCCEEDED(CoRegisterMessageFilter(this, &previous_));
}

BusyRetryFilter::~BusyRetryFilter() {
  if (!registered_) return;
  IMessageFilter* ours = nullptr;
  CoRegisterMessageFilter(previous_, &ours);
  if (previous_) previous_->Release();
}

HRESULT BusyRetryFilter::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMessageFilter)) {
    *object = static_cast<IMessageFilter*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

DWORD BusyRetryFilter::HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) {
  return SERVERCALL_ISHANDLED;
}

DWORD BusyRetryFilter::RetryRejectedCall(HTASK, DWORD elapsed, DWORD rejectType) {
  // A rejection for good is not asked again; nor a busy one past its bound.
  if (rejectType != SERVERCALL_RETRYLATER || elapsed >= busyMilliseconds_)
    return static_cast<DWORD>(-1);
  return kRetryAfterMilliseconds;
}

DWORD BusyRetryFilter::MessagePending(HTASK, DWORD, DWORD) {
  // The run's thread keeps handling its messages while it waits.
  return PENDINGMSG_WAITDEFPROCESS;
}

}  // namespace rimbalo::com
