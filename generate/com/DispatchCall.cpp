/*
 * Makes one late-bound call and turns its outcome into a Variant or an AutomationError. Invoke
 * reverses the arguments and tries the fixed id; on an unknown-member answer it asks BindByName
 * for another id and tries once more. InvokeForObject runs the same call and then takes the object
 * out of the result.
 */
#include "generate/com/DispatchCall.h"

#include <string>

#include "base/WideText.h"
#include "generate/AutomationError.h"
#include "generate/com/ComErrorText.h"
#include "res/StringTable.h"
#include "res/Ids.h"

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
    return member.id;
  }
  return id;
}

}  // namespace

Variant Invoke(const DispatchRef& object, const Member& member, CallKind kind,
               std::vector<Variant> args) {
  if (!object) throw AutomationError(FormatString(msg::kNoObject, {Utf8FromWide(member.name)}));
  // Invoke takes the last argument first; the VARIANTs stay owned by `args`.
  std::vector<VARIANTARG> reversed;
  reversed.reserve(args.size());
  // These are shallow copies that share their BSTR or interface pointer with `args`, so they must
  // not be cleared here. A sheet copy's {omitted, target} goes out as {target, omitted}.
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(*it->Get());

  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  if (kind == CallKind::Put) {
    // `params` keeps the address of `putId` through both attempts, which is why the variable is
    // declared outside this branch.
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }

  DISPID id = member.id;
  for (int attempt = 0;; ++attempt) {
    // Result and exception record are made anew for each attempt, so the second call starts
    // without leftovers of the first.
    Variant result;
    EXCEPINFO info{};
    UINT argError = 0;
    // A put yields no value, so it passes null for the result and the Variant returned stays
    // empty.
    const HRESULT hr =
        object.Get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, FlagsOf(kind), &params,
                             kind == CallKind::Put ? nullptr : result.Get(), &info, &argError);
    if (SUCCEEDED(hr)) return result;
    if (attempt == 0 && (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_UNKNOWNNAME)) {
      const DISPID bound = BindByName(object.Get(), member);
      // Calling again with the same id would only repeat the failure, so the retry needs a
      // different one. A failure on the second attempt throws, whatever its code.
      if (bound != id) {
        DescribeFailure(hr, info);  // frees whatever the first answer carried
        id = bound;
        continue;
      }
    }
    throw AutomationError(DescribeFailure(hr, info));
  }
}

DispatchRef InvokeForObject(const DispatchRef& object, const Member& member, CallKind kind,
                            std::vector<Variant> args) {
  Variant result = Invoke(object, member, kind, std::move(args));
  return result.TakeDispatch(Utf8FromWide(member.name).c_str());
}

}  // namespace rimbalo::com
