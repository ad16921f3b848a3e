#pragma once
#include <string>
#include <string_view>

namespace rimbalo {

// Whether every byte of `bytes` is below 0x80.
bool IsAscii(std::string_view bytes);

// Appends `bytes` to `out` as valid UTF-8: each ill-formed part becomes U+FFFD.
void AppendValidUtf8(std::string_view bytes, std::string& out);

}  // namespace rimbalo
