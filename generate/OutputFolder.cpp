#include "generate/OutputFolder.h"

#include <string>
#include <system_error>

#include "generate/Utf8Path.h"

namespace rimbalo {
namespace {

constexpr int kMaxFolderNumber = 99;

std::string CandidateName(int index) {
  std::string name = "新規フォルダ";
  if (index > 0) name += std::to_string(index);
  return name;
}

// Whether anything at all (a folder, a file, even a dangling link) stands at `path`.
bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  return std::filesystem::exists(status);
}

}  // namespace

std::filesystem::path CreateOutputFolder(Shell& shell) {
  const std::optional<std::filesystem::path> desktop = shell.DesktopPath();
  if (!desktop || desktop->empty()) return {};
  for (int index = 0; index <= kMaxFolderNumber; ++index) {
    const std::filesystem::path candidate = *desktop / PathFromUtf8(CandidateName(index));
    if (Exists(candidate)) continue;
    std::error_code error;
    const bool created = std::filesystem::create_directory(candidate, error);
    if (created) return candidate;
    // Something appeared there since we looked: take the name as used and go on.
    if (!error || error == std::errc::file_exists) continue;
    return {};
  }
  return {};
}

bool OpenFolderInExplorer(Shell& shell, Messages& messages, const std::filesystem::path& folder) {
  if (shell.OpenFolder(folder)) return true;
  ShowMessageById(messages, 30048, "", MessageStyle::Error);
  return false;
}

}  // namespace rimbalo
