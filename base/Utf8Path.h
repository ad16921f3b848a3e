#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace rimbalo {

// The path named by a UTF-8 text, on every platform (never through a code page).
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The UTF-8 text of a path, for messages and file names.
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace rimbalo
