#pragma once
#include <QString>

class QFileDialog;
class QWidget;

namespace rimbalo {

// The dialog that chooses a data file, opening in `folder` (the working folder when empty),
// sized so that names, sizes, types and dates show whole in the window's face.
QFileDialog* MakeDataFileDialog(QWidget* parent, const QString& folder);

}  // namespace rimbalo
