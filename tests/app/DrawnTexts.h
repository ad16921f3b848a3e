#pragma once
#include <QStringList>

class QWidget;

namespace rimbalo {

// The texts `widget` draws when painted, as drawn: a text the style elided where it lacked
// room arrives shortened, with "…".
QStringList DrawnTexts(QWidget& widget);

}  // namespace rimbalo
