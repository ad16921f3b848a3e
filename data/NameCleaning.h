#pragma once
#include <string>
#include <string_view>

namespace rimbalo {

// `text` (UTF-8) without any of the 17 characters that file names and sheet names refuse:
// : \ ? / * [ ] " | < > and the full-width ： ？ ／ ＊ ［ ］. Nothing else is removed.
std::string RemoveForbiddenChars(std::string_view text);

// The same, in place, for callers that reuse their buffer.
void EraseForbiddenChars(std::string& text);

}  // namespace rimbalo
