#pragma once
#include <windows.h>

#include <oleauto.h>

#include <string>
#include <string_view>

namespace rimbalo::com {

// UTF-16 text of a UTF-8 text; a malformed sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);

// UTF-8 text of a UTF-16 text.
std::string Utf8FromWide(std::wstring_view wide);

// A new BSTR holding `wide`; the caller frees it (normally through a Variant).
BSTR AllocBstr(std::wstring_view wide);

}  // namespace rimbalo::com
