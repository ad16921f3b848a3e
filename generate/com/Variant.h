#pragma once
#include <windows.h>

#include <oleauto.h>

#include <filesystem>
#include <string_view>

#include "generate/com/DispatchRef.h"

namespace rimbalo::com {

// One VARIANT argument or result that clears itself (freeing a BSTR, releasing an
// interface) when it goes.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  Variant(Variant&& other) noexcept;
  Variant& operator=(Variant&& other) noexcept;
  ~Variant() { VariantClear(&value_); }

  // An omitted optional argument: VT_ERROR holding DISP_E_PARAMNOTFOUND.
  static Variant Omitted();
  // A VT_BSTR text converted from UTF-8.
  static Variant Text(std::string_view utf8);
  // A VT_BSTR text of a path, taken as the system's wide path (no code page).
  static Variant Path(const std::filesystem::path& path);
  static Variant Int16(SHORT value);    // VT_I2
  static Variant Int32(LONG value);     // VT_I4
  static Variant Double(double value);  // VT_R8
  static Variant Bool(bool value);      // VT_BOOL
  // VT_DISPATCH holding a reference of its own to `dispatch`.
  static Variant Dispatch(const DispatchRef& dispatch);

  VARIANT* Get() { return &value_; }
  const VARIANT& Value() const { return value_; }
  // The object this result holds; throws AutomationError when it holds none.
  DispatchRef TakeDispatch(const char* what);

 private:
  VARIANT value_;
};

}  // namespace rimbalo::com
