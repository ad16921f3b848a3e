/*
 * Turns one member call into IDispatch::Invoke and sorts its failures. Invoke reverses the
 * arguments, puts the call in hand with the session and then loops: success returns, a busy answer
 * is asked again after a pause that keeps handling messages, an unanswered id is looked up by name
 * once, and the rest throws. Failures that leave the instance unusable throw ApplicationUnusable,
 * others AutomationError. InvokeForObject runs the same path and takes the object out of the
 * result.
 */
#include "generate/com/DispatchCall.h"

#include <string>

#include "base/WideText.h"
#include "generate/AutomationError.h"
#include "generate/com/ComErrorText.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo::com {
namespace {

WORD FlagsOf(CallKind kind) {
  switch (kind) {
    case CallKind::Get:
      return DISPATCH_PROPERTYGET;
    case CallKind::Put:
      return DISPATCH_PROPERTYPUT;
    case CallKind::Method:
      break;
  }
  return DISPATCH_METHOD;
}

// The id the object gives `member`'s name; `member.id` when it gives none.
DISPID BindByName(IDispatch* object, const Member& member) {
  LPOLESTR name = const_cast<LPOLESTR>(member.name);
  DISPID id = member.id;
  if (FAILED(object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) {
    // Not `id`: a failed lookup may have overwritten it with DISPID_UNKNOWN.
    return member.id;
  }
  return id;
}

// Rejected because the application is busy; nothing was done, so asking again is safe.
bool IsBusy(HRESULT hr) {
  constexpr HRESULT kIgnoredWhileBusy = static_cast<HRESULT>(0x800AC472);
  return hr == RPC_E_CALL_REJECTED || hr == RPC_E_SERVERCALL_RETRYLATER || hr == kIgnoredWhileBusy;
}

// The application's process is gone or its connection broke.
bool IsGone(HRESULT hr) {
  // RPC_S_ codes are plain Win32 errors and need wrapping before they compare: 1722 becomes
  // 0x800706BA. The RPC_E_ codes are HRESULTs already.
  return hr == RPC_E_DISCONNECTED || hr == RPC_E_SERVERFAULT || hr == CO_E_OBJNOTCONNECTED ||
         hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) ||
         hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED) ||
         hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE) || hr == RPC_E_CALL_CANCELED;
}

constexpr std::chrono::milliseconds kBusyRetryPause{100};
constexpr std::chrono::milliseconds kDefaultBusyLimit{30000};

}  // namespace

void PumpMessagesFor(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // Checked after the queue is drained, so even a zero duration handles what is waiting. Less
    // than 1 ms left counts as nothing.
    if (left.count() <= 0) return;
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

Variant Invoke(ComSession* session, const DispatchRef& object, const Member& member, CallKind kind,
               std::vector<Variant> args) {
  if (!object) throw AutomationError(FormatString(msg::kNoObject, {Utf8FromWide(member.name)}));
  // Invoke takes the last argument first; the VARIANTs stay owned by `args`.
  std::vector<VARIANTARG> reversed;
  reversed.reserve(args.size());
  // Shallow copies, so {a, b, c} is sent as c, b, a. They must not be cleared here, and `args` has
  // to outlive the loop.
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(*it->Get());

  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  if (kind == CallKind::Put) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }

  // Begins before the name lookup and spans all retries and pauses, so the watch's limit covers
  // the whole of them and not each attempt.
  const ComSession::CallInHand inHand(session, member.lengthy);
  const auto started = std::chrono::steady_clock::now();
  const auto busyLimit = session ? session->Limits().busy : kDefaultBusyLimit;
  DISPID id = member.id == DISPID_UNKNOWN ? BindByName(object.Get(), member) : member.id;
  bool rebound = false;
  for (;;) {
    Variant result;
    EXCEPINFO info{};
    UINT argError = 0;
    const HRESULT hr =
        object.Get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, FlagsOf(kind), &params,
                             kind == CallKind::Put ? nullptr : result.Get(), &info, &argError);
    if (SUCCEEDED(hr)) return result;
    // Asked before the code is classified: once the instance was given up, the call must not be
    // retried as busy or reported as an ordinary failure, whatever code it returned.
    if (session && session->Reason() != EndReason::None) {
      DescribeFailure(hr, info);
      throw ApplicationUnusable(session->ReasonText());
    }
    if (IsBusy(hr)) {
      DescribeFailure(hr, info);
      // Measured from before the first attempt, time inside the calls included. With pauses of 100
      // ms, a limit of 30 s allows about 300 retries at most.
      if (std::chrono::steady_clock::now() - started < busyLimit) {
        PumpMessagesFor(kBusyRetryPause);
        continue;
      }
      if (!session)
        throw ApplicationUnusable(
            FormatString(msg::kExcelBusy, {std::to_string(kDefaultBusyLimit.count() / 1000)}));
      session->GiveUp(EndReason::Busy);
      throw ApplicationUnusable(session->ReasonText());
    }
    if (IsGone(hr)) {
      DescribeFailure(hr, info);
      if (!session) throw ApplicationUnusable(FormatString(msg::kExcelLost, {}));
      session->GiveUp(EndReason::Lost);
      throw ApplicationUnusable(session->ReasonText());
    }
    if (!rebound && (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_UNKNOWNNAME)) {
      rebound = true;
      const DISPID bound = BindByName(object.Get(), member);
      // For a member with a fixed id, a failed lookup hands back that same id, so the call is not
      // repeated and the failure is thrown below.
      if (bound != id) {
        DescribeFailure(hr, info);  // frees whatever the first answer carried
        id = bound;
        continue;
      }
    }
    throw AutomationError(DescribeFailure(hr, info));
  }
}

DispatchRef InvokeForObject(ComSession* session, const DispatchRef& object, const Member& member,
                            CallKind kind, std::vector<Variant> args) {
  Variant result = Invoke(session, object, member, kind, std::move(args));
  return result.TakeDispatch(Utf8FromWide(member.name).c_str());
}

}  // namespace rimbalo::com
