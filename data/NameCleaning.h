#pragma once
#include <string>
#include <string_view>

namespace rimbalo {

// `text` (UTF-8) without any of the 17 characters that file names and sheet names refuse:
// : \ ? / * [ ] " | < > and the full-width ： ？ ／ ＊ ［ ］. Nothing else is removed.
std::string RemoveForbiddenChars(std::string_view text);

// The same, in place, for callers that reuse their buffer.
void EraseForbiddenChars(std::string& text);

// `text` without control characters (U+0000 to U+001F and U+007F) and the non-characters
// U+FFFE and U+FFFF, for a label that becomes a file name or a sheet name; cells keep them.
std::string RemoveControlChars(std::string_view text);

// `stem` (a file name without its extension) with "_" put after a Windows device name
// (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, their superscript-digit forms, CONIN$,
// CONOUT$, any case) that stands before its first dot with only blanks after it, so that
// Windows makes a file of it instead of opening the device. Other stems come back as they are.
std::string AvoidDeviceName(std::string_view stem);

}  // namespace rimbalo
