#include "generate/OutputFolder.h"

#include <string>
#include <system_error>

#include "base/Utf8Path.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {
namespace {

constexpr int kMaxFolderNumber = 99;
std::string CandidateName(int index) {
  std::string name = FormatString(msg::kNewFolderName, {});
  if (index > 0) name += std::to_string(index);
  return name;
}

// The folder made, or empty with `unmade` set to the path that failed.
std::filesystem::path MakeFirstFree(const std::filesystem::path& desktop,
                                    std::filesystem::path& unmade) {
  std::error_code error;
  // A fresh account or a desktop-less system has no desktop folder yet: a run makes it.
  std::filesystem::create_directories(desktop, error);
  if (error || !std::filesystem::is_directory(desktop, error)) {
    unmade = desktop;
    return {};
  }
  for (int index = 0; index <= kMaxFolderNumber; ++index) {
    const std::filesystem::path candidate = desktop / PathFromUtf8(CandidateName(index));
    // Creating is the test: it cannot race with another program making the same name.
    // A folder already there gives false, anything else there (a file, a link) EEXIST.
    if (std::filesystem::create_directory(candidate, error)) return candidate;
    if (!error || error == std::errc::file_exists) continue;
    unmade = candidate;
    return {};
  }
  unmade = desktop;
  return {};
}

}  // namespace

std::filesystem::path CreateOutputFolder(Shell& shell, std::filesystem::path* unmade) {
  std::filesystem::path failed;
  std::filesystem::path folder;
  const std::optional<std::filesystem::path> desktop = shell.DesktopPath();
  if (desktop && !desktop->empty()) folder = MakeFirstFree(*desktop, failed);
  if (unmade) *unmade = failed;
  return folder;
}

MessageAnswer ShowMessageNamingPath(Messages& messages, int id, const std::string& prefix,
                                    const std::filesystem::path& path, MessageStyle style) {
  const auto text = LookupString(id);
  if (!text) return MessageAnswer::None;
  std::string shown = prefix + std::string(*text);
  if (!path.empty()) shown += "\n" + PathToUtf8(path);
  return messages.Show(shown, style);
}

bool OpenFolderInExplorer(Shell& shell, Messages& messages, const std::filesystem::path& folder) {
  if (shell.OpenFolder(folder)) return true;
  ShowMessageNamingPath(messages, kFolderNotOpenedMessage, "", folder, MessageStyle::Error);
  return false;
}

}  // namespace rimbalo
