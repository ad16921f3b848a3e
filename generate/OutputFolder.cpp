#include "generate/OutputFolder.h"

#include <string>
#include <system_error>

#include "generate/Utf8Path.h"
#include "res/Ids.h"

namespace rimbalo {
namespace {

constexpr int kMaxFolderNumber = 99;

std::string CandidateName(int index) {
  std::string name = "新規フォルダ";
  if (index > 0) name += std::to_string(index);
  return name;
}

}  // namespace

std::filesystem::path CreateOutputFolder(Shell& shell) {
  const std::optional<std::filesystem::path> desktop = shell.DesktopPath();
  if (!desktop || desktop->empty()) return {};
  for (int index = 0; index <= kMaxFolderNumber; ++index) {
    const std::filesystem::path candidate = *desktop / PathFromUtf8(CandidateName(index));
    // Creating is the test: it cannot race with another program making the same name.
    // A folder already there gives false, anything else there (a file, a link) EEXIST.
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) return candidate;
    if (!error || error == std::errc::file_exists) continue;
    return {};
  }
  return {};
}

bool OpenFolderInExplorer(Shell& shell, Messages& messages, const std::filesystem::path& folder) {
  if (shell.OpenFolder(folder)) return true;
  ShowMessageById(messages, msg::kExplorerNotStarted, "", MessageStyle::Error);
  return false;
}

}  // namespace rimbalo
