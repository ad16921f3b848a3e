/*
 * Paints the current colour as an icon on the button's face and exchanges colours with a pop-up
 * palette. A click opens a new popup that starts from the current colour. Its pick comes back as a
 * BGR number, goes through SetColor, which stores and repaints it, and is then announced with
 * colorChanged; a direct SetColor call repaints without that signal.
 */
#include "widgets/ColorButton.h"

#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include "widgets/ColorPopup.h"

namespace rimbalo {

ColorButton::ColorButton(int columns, const QString& otherText, QWidget* parent)
    : QToolButton(parent), columns_(columns), otherText_(otherText) {
  setCursor(Qt::ArrowCursor);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  connect(this, &QToolButton::clicked, this, &ColorButton::OpenPalette);
  UpdateSwatch();
}

QColor ColorButton::ToQColor(Colour colour) {
  return QColor(colour.Red(), colour.Green(), colour.Blue());
}

Colour ColorButton::FromQColor(const QColor& color) {
  return Colour::FromRgb(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                         static_cast<uint8_t>(color.blue()));
}

void ColorButton::SetColor(Colour colour) {
  color_ = colour;
  UpdateSwatch();
}

void ColorButton::OpenPalette() {
  auto* popup = new ColorPopup(columns_, otherText_, color_.Bgr(), this);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  connect(popup, &ColorPopup::colorPicked, this, [this](uint32_t bgr) {
    SetColor(Colour::FromBgr(bgr));
    emit colorChanged(color_);
  });
  popup->move(mapToGlobal(QPoint(0, height())));
  popup->show();
}

void ColorButton::resizeEvent(QResizeEvent* event) {
  QToolButton::resizeEvent(event);
  UpdateSwatch();
}

void ColorButton::UpdateSwatch() {
  // The swatch fills the face inside a small margin, like a colour well.
  const QSize face(std::max(4, width() - 10), std::max(4, height() - 8));
  // At a width of 12 the margin would leave 2 pixels, so 4 is used; a pixmap of zero or negative
  // size could not be painted on.
  QPixmap swatch(face);
  swatch.fill(ToQColor(color_));
  QPainter p(&swatch);
  p.setPen(QColor(90, 90, 90));
  p.drawRect(0, 0, face.width() - 1, face.height() - 1);
  // Painting must end before the pixmap is handed to the icon.
  p.end();
  setIconSize(face);
  setIcon(QIcon(swatch));
}

}  // namespace rimbalo
