/*
 * Builds the VARIANTs passed to automation calls and takes objects out of their results. Each
 * factory fills an empty Variant and returns it by value. Whatever the VARIANT holds has one
 * owner: a move empties the source, and the destructor's VariantClear frees what is left.
 */
#include "generate/com/Variant.h"

#include <new>
#include <string>

#include "base/WideText.h"
#include "generate/AutomationError.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo::com {
namespace {

// A new BSTR holding `wide`, freed by the Variant that takes it.
BSTR AllocBstr(std::wstring_view wide) {
  BSTR text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!text) throw std::bad_alloc();
  return text;
}

}  // namespace

Variant::Variant(Variant&& other) noexcept : value_(other.value_) {
  // Both now hold the same pointer; emptying the source keeps its destructor from freeing it a
  // second time.
  VariantInit(&other.value_);
}

Variant& Variant::operator=(Variant&& other) noexcept {
  // Without this test a self-move would free the value and then keep it.
  if (this != &other) {
    VariantClear(&value_);
    value_ = other.value_;
    VariantInit(&other.value_);
  }
  return *this;
}

Variant Variant::Omitted() {
  Variant v;
  V_VT(&v.value_) = VT_ERROR;
  V_ERROR(&v.value_) = DISP_E_PARAMNOTFOUND;
  return v;
}

Variant Variant::Text(std::string_view utf8) {
  Variant v;
  // The type is set only after the allocation: if that throws, v is still VT_EMPTY and its
  // destructor frees nothing.
  V_BSTR(&v.value_) = AllocBstr(WideFromUtf8(utf8));
  V_VT(&v.value_) = VT_BSTR;
  return v;
}

Variant Variant::Path(const std::filesystem::path& path) {
  Variant v;
  V_BSTR(&v.value_) = AllocBstr(path.wstring());
  V_VT(&v.value_) = VT_BSTR;
  return v;
}

Variant Variant::Int16(SHORT value) {
  Variant v;
  V_VT(&v.value_) = VT_I2;
  V_I2(&v.value_) = value;
  return v;
}

Variant Variant::Int32(LONG value) {
  Variant v;
  V_VT(&v.value_) = VT_I4;
  V_I4(&v.value_) = value;
  return v;
}

Variant Variant::Double(double value) {
  Variant v;
  V_VT(&v.value_) = VT_R8;
  V_R8(&v.value_) = value;
  return v;
}

Variant Variant::Bool(bool value) {
  Variant v;
  V_VT(&v.value_) = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so a plain cast of the bool would not do.
  V_BOOL(&v.value_) = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

Variant Variant::Dispatch(const DispatchRef& dispatch) {
  Variant v;
  V_VT(&v.value_) = VT_DISPATCH;
  IDispatch* object = dispatch.Get();
  if (object) object->AddRef();
  V_DISPATCH(&v.value_) = object;
  return v;
}

DispatchRef Variant::TakeDispatch(const char* what) {
  if (V_VT(&value_) == VT_DISPATCH && V_DISPATCH(&value_)) {
    DispatchRef object = DispatchRef::Adopt(V_DISPATCH(&value_));
    // Emptied without VariantClear, which would release the reference just handed over.
    VariantInit(&value_);
    return object;
  }
  throw AutomationError(FormatString(msg::kNoObjectReturned, {what}));
}

}  // namespace rimbalo::com
