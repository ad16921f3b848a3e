/*
 * Gives errors a readable UTF-8 text for messages. ExceptionText looks for a std::system_error
 * behind the exception and swaps the standard library's wording in what() for what ErrorText gives
 * for the same code; any other exception keeps its text as it is.
 */
#include "base/SystemErrorText.h"

#include <filesystem>

#include "base/Utf8Path.h"
#include "res/Ids.h"
#include "res/StringTable.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace rimbalo {

std::string ErrorText(const std::error_code& error) {
#ifdef _WIN32
  if (error.category() == std::system_category()) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
        nullptr);
    std::wstring text;
    if (length > 0 && buffer) text.assign(buffer, length);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
      text.pop_back();
    // A code the system has no text for, or only blanks, is shown by its number.
    if (text.empty()) return FormatString(msg::kErrorNumber, {std::to_string(error.value())});
    return PathToUtf8(std::filesystem::path(text));
  }
#endif
  return error.message();
}

std::string ExceptionText(const std::exception& error) {
  std::string text = error.what();
  const auto* system = dynamic_cast<const std::system_error*>(&error);
  if (!system) return text;
  const std::string raw = system->code().message();
  const std::string readable = ErrorText(system->code());
  // Off Windows both texts come from message(), so what() is returned untouched.
  if (raw.empty() || raw == readable) return text;
  const size_t at = text.rfind(raw);
  if (at != std::string::npos) text.replace(at, raw.size(), readable);
  return text;
}

}  // namespace rimbalo
