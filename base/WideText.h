#pragma once
#include <string>
#include <string_view>

// Windows only: text as the system's wide-character calls take it.
namespace rimbalo {

// UTF-16 text of a UTF-8 text; a malformed sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);

// UTF-8 text of a UTF-16 text.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace rimbalo
