/*
 * Keeps reference counts balanced: Share adds one before wrapping, assignment swaps with a
 * by-value parameter whose destructor releases the old pointer, and Reset nulls the member before
 * releasing.
 */
#include "generate/com/DispatchRef.h"

namespace rimbalo::com {

DispatchRef DispatchRef::Share(IDispatch* dispatch) {
  if (dispatch) dispatch->AddRef();
  return DispatchRef(dispatch);
}

DispatchRef& DispatchRef::operator=(DispatchRef other) noexcept {
  std::swap(dispatch_, other.dispatch_);
  return *this;
}

void DispatchRef::Reset() {
  if (dispatch_) std::exchange(dispatch_, nullptr)->Release();
}

}  // namespace rimbalo::com
