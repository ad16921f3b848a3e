/*
 * Builds a grid of colour swatches with a button below it, and reports a choice through
 * `colorPicked`. A swatch click emits and closes at once; the button goes through ChooseOther,
 * which emits only if the dialog yields a colour.
 */
#include "widgets/ColorPopup.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "dialog/DialogTemplate.h"
#include "widgets/ColorButton.h"

namespace rimbalo {

ColorPopup::ColorPopup(int columns, const QString& otherText, uint32_t current, QWidget* parent)
    : QFrame(parent, Qt::Popup), current_(current) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setSpacing(2);
  const std::span<const uint32_t> colors = ColourPalette();
  for (size_t i = 0; i < colors.size(); ++i) {
    auto* swatch = new QToolButton(this);
    QPixmap pixmap(16, 16);
    pixmap.fill(ColorButton::ToQColor(Colour::FromBgr(colors[i])));
    swatch->setIcon(QIcon(pixmap));
    swatch->setAutoRaise(true);
    // Only the current colour's swatch is checkable, so clicking another never toggles it.
    swatch->setCheckable(colors[i] == current);
    swatch->setChecked(colors[i] == current);
    const uint32_t bgr = colors[i];
    connect(swatch, &QToolButton::clicked, this, [this, bgr] {
      emit colorPicked(bgr);
      close();
    });
    // Fills row by row: with 5 columns, index 7 lands in row 1, column 2. `columns` must not be
    // zero.
    grid->addWidget(swatch, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
  }
  auto* other = new QPushButton(otherText, this);
  connect(other, &QPushButton::clicked, this, &ColorPopup::ChooseOther);
  grid->addWidget(other, grid->rowCount(), 0, 1, columns);
}

void ColorPopup::ChooseOther() {
  hide();
  // The colour dialog runs its own event loop, in which this popup may be deleted; the guarded
  // pointer tells before any member is touched.
  QPointer<ColorPopup> self(this);
  const QColor chosen = QColorDialog::getColor(ColorButton::ToQColor(Colour::FromBgr(current_)),
                                               parentWidget(), QString());
  if (!self) return;
  // A cancelled dialog returns an invalid colour: nothing is emitted, but the popup still closes.
  if (chosen.isValid()) emit colorPicked(ColorButton::FromQColor(chosen).Bgr());
  close();
}

}  // namespace rimbalo
