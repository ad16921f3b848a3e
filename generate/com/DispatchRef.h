#pragma once
#include <windows.h>

#include <oaidl.h>

#include <utility>

namespace rimbalo::com {

// Owns one reference to a dispatch interface and releases it when it goes, so every
// object reference is let go by the code that acquired it.
class DispatchRef {
 public:
  DispatchRef() = default;
  // Takes over a reference the caller already holds (no AddRef).
  static DispatchRef Adopt(IDispatch* dispatch) { return DispatchRef(dispatch); }
  // Adds a reference of its own to `dispatch`.
  static DispatchRef Share(IDispatch* dispatch);
  DispatchRef(const DispatchRef& other) : DispatchRef(Share(other.dispatch_)) {}
  DispatchRef(DispatchRef&& other) noexcept : dispatch_(std::exchange(other.dispatch_, nullptr)) {}
  DispatchRef& operator=(DispatchRef other) noexcept;
  ~DispatchRef() { Reset(); }

  // Releases the reference now.
  void Reset();
  // The interface, still owned by this object.
  IDispatch* Get() const { return dispatch_; }
  explicit operator bool() const { return dispatch_ != nullptr; }

 private:
  explicit DispatchRef(IDispatch* dispatch) : dispatch_(dispatch) {}
  IDispatch* dispatch_ = nullptr;
};

}  // namespace rimbalo::com
