#include "app/QtShell.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

#include "app/SettingsStore.h"
#include "base/Utf8Path.h"

namespace rimbalo {

std::optional<std::filesystem::path> QtShell::DesktopPath() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (desktop.isEmpty()) return std::nullopt;
  return PathFromUtf8(desktop.toStdString());
}

bool QtShell::OpenFolder(const std::filesystem::path& folder) {
  // A file URL, never a command line: the path cannot be read as anything but a path.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(PathToUtf8(folder))));
}

}  // namespace rimbalo
