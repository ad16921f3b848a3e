#include "widgets/QtProgress.h"

#include <QFontMetrics>
#include <QProgressBar>

namespace rimbalo {
namespace {

// The window's font, made smaller until a line of it fits in the bar: the bar keeps the
// height the dialog gives it, which is less than a line of the dialog's font.
QFont FontFittingHeight(const QProgressBar& bar) {
  QFont font = bar.parentWidget() ? bar.parentWidget()->font() : bar.font();
  const int room = bar.contentsRect().height();
  if (font.pixelSize() > 0) {
    while (font.pixelSize() > 6 && QFontMetrics(font).height() > room)
      font.setPixelSize(font.pixelSize() - 1);
  } else {
    while (font.pointSizeF() > 5 && QFontMetrics(font).height() > room)
      font.setPointSizeF(font.pointSizeF() - 0.5);
  }
  return font;
}

}  // namespace

void QtProgress::SetRange(int lower, int upper) {
  bar_.setRange(lower, upper);
}

void QtProgress::SetPosition(int position) {
  bar_.setValue(position);
}

void QtProgress::SetText(const std::string& text) {
  if (!text.empty() && !bar_.isTextVisible()) bar_.setFont(FontFittingHeight(bar_));
  // The bar's format reads % as a placeholder; a run's texts carry none, and any is doubled.
  bar_.setFormat(QString::fromStdString(text).replace('%', QStringLiteral("%%")));
  bar_.setTextVisible(!text.empty());
}

}  // namespace rimbalo
