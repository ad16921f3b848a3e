#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace rimbalo {

// The text of --help: every option, in Japanese and English, and `templateFolders`, the
// places the template is looked for in this run's environment.
std::string UsageText(const std::vector<std::filesystem::path>& templateFolders);

}  // namespace rimbalo
