/*
 * Turns Qt's standard path lookup into an optional path and declines to open folders.
 */
#include "batch/DesktopShell.h"

#include <QStandardPaths>
#include <QString>

#include "app/SettingsStore.h"
#include "base/Utf8Path.h"

namespace rimbalo {

std::optional<std::filesystem::path> DesktopShell::DesktopPath() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // Qt gives an empty string when it cannot determine the location; callers then get nullopt, not
  // an empty path.
  if (desktop.isEmpty()) return std::nullopt;
  return PathFromUtf8(desktop.toStdString());
}

bool DesktopShell::OpenFolder(const std::filesystem::path& /*folder*/) {
  return false;
}

}  // namespace rimbalo
