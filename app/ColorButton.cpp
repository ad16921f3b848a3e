/*
 * A tool button whose icon is a swatch of the colour it holds. A click opens a popup under the
 * button; the value picked there goes through SetColor, which redraws the swatch, and is then
 * announced with colorChanged. A resize redraws the swatch too, as its size follows the button's.
 */
#include "app/ColorButton.h"

#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include "app/ColorPopup.h"

namespace rimbalo {

ColorButton::ColorButton(int columns, const QString& otherText, QWidget* parent)
    : QToolButton(parent), columns_(columns), otherText_(otherText) {
  setCursor(Qt::ArrowCursor);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  connect(this, &QToolButton::clicked, this, &ColorButton::OpenPalette);
  UpdateSwatch();
}

// Red comes from the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
// ignored.
QColor ColorButton::ToQColor(uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

uint32_t ColorButton::FromQColor(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
         (static_cast<uint32_t>(color.blue()) << 16);
}

// Emits nothing: colorChanged comes from a pick in the palette, not from code setting the colour.
void ColorButton::SetColor(uint32_t bgr) {
  color_ = bgr;
  UpdateSwatch();
}

void ColorButton::OpenPalette() {
  auto* popup = new ColorPopup(columns_, otherText_, color_, this);
  // The popup is shown without blocking, so it has to delete itself; otherwise each click would
  // leave one more child on the button.
  popup->setAttribute(Qt::WA_DeleteOnClose);
  connect(popup, &ColorPopup::colorPicked, this, [this](uint32_t bgr) {
    SetColor(bgr);
    emit colorChanged(bgr);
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
  QPixmap swatch(face);
  swatch.fill(ToQColor(color_));
  QPainter p(&swatch);
  p.setPen(QColor(90, 90, 90));
  // A one-pixel outline reaches one pixel past the given width and height, hence the minus one.
  p.drawRect(0, 0, face.width() - 1, face.height() - 1);
  p.end();
  setIconSize(face);
  setIcon(QIcon(swatch));
}

}  // namespace rimbalo
