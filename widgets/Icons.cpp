#include "widgets/Icons.h"

#include <QString>

// Resources of a static library must be registered by name, outside any namespace.
static void InitIconResources() {
  Q_INIT_RESOURCE(icons);
}

namespace rimbalo {

QIcon AppIcon() {
  InitIconResources();
  QIcon icon;
  for (int size : {256, 48, 32, 16}) icon.addFile(QStringLiteral(":/icons/app_%1.png").arg(size));
  return icon;
}

QPixmap ButtonImage(const char* name) {
  InitIconResources();
  return QPixmap(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)));
}

}  // namespace rimbalo
