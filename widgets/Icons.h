#pragma once
#include <QIcon>
#include <QPixmap>

namespace rimbalo {

// Icon 128, the application icon, with its 256, 48, 32 and 16 pixel images.
QIcon AppIcon();
// A button picture by resource name ("IDB_FOLDER32"); a null pixmap when unknown.
QPixmap ButtonImage(const char* name);

}  // namespace rimbalo
