#pragma once
#include <filesystem>

#include "data/Messages.h"
#include "generate/Shell.h"

namespace rimbalo {

// Creates the run's folder on the desktop: "新規フォルダ", else the first free one of
// "新規フォルダ1" to "新規フォルダ99". Empty when there is no desktop, every name is
// taken, or creating fails (later names are then not tried). Shows nothing.
std::filesystem::path CreateOutputFolder(Shell& shell);

// Opens `folder` in the file manager; shows msg::kExplorerNotStarted and returns false when it cannot.
bool OpenFolderInExplorer(Shell& shell, Messages& messages, const std::filesystem::path& folder);

}  // namespace rimbalo
