#pragma once
#include <exception>
#include <string>
#include <system_error>

namespace rimbalo {

// The text of `error` for a message, in UTF-8. On Windows a system error's text is taken
// from the system in UTF-16, in the user's language, without its closing line break: the
// standard library gives it in the ANSI code page, which shows as garbage in UTF-8.
std::string ErrorText(const std::error_code& error);

// What `error` says, with the system's part (of a std::system_error or a filesystem error)
// in the form ErrorText gives.
std::string ExceptionText(const std::exception& error);

}  // namespace rimbalo
