#pragma once
#include <filesystem>
#include <string>

#include "res/Ids.h"
#include "shared/Messages.h"
#include "shared/Shell.h"

namespace rimbalo {

// Creates the run's folder on the desktop: "新規フォルダ", else the first free one of
// "新規フォルダ1" to "新規フォルダ99". The desktop folder itself is made when missing.
// Empty when there is no desktop, every name is taken, or creating fails (later names are
// then not tried); `unmade`, when given, then receives the path that could not be made
// (the desktop when every name is taken). Shows nothing.
std::filesystem::path CreateOutputFolder(Shell& shell, std::filesystem::path* unmade = nullptr);

// Shows `prefix` and message `id`, then `path` on a line of its own; the box's answer.
MessageAnswer ShowMessageNamingPath(Messages& messages, int id, const std::string& prefix,
                                    const std::filesystem::path& path, MessageStyle style);

// The message for a folder the file manager could not open: it names the system's own.
#ifdef _WIN32
inline constexpr int kFolderNotOpenedMessage = msg::kExplorerNotStarted;
#else
inline constexpr int kFolderNotOpenedMessage = msg::kFileManagerNotStarted;
#endif

// Opens `folder` in the file manager; shows kFolderNotOpenedMessage naming it and returns
// false when it cannot.
bool OpenFolderInExplorer(Shell& shell, Messages& messages, const std::filesystem::path& folder);

}  // namespace rimbalo
