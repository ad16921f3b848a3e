#include "help/HelpTextBox.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QSyntaxHighlighter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <utility>

namespace rimbalo {

// Draws the separator lines in a smaller font when they would not fit. A highlighter's
// formats lie over the text without entering it, so the user's undo history stays as
// typed and an edited separator is drawn as plain text again.
class SeparatorFit : public QSyntaxHighlighter {
 public:
  SeparatorFit(QString separator, QTextDocument* document)
      : QSyntaxHighlighter(document), separator_(std::move(separator)) {}

  qreal PointSize() const { return pointSize_; }
  // Draws the separators in `pointSize`, or in the box's font when 0.
  void SetPointSize(qreal pointSize) {
    if (pointSize == pointSize_) return;
    pointSize_ = pointSize;
    rehighlight();
  }

 protected:
  void highlightBlock(const QString& text) override {
    if (pointSize_ <= 0 || text != separator_) return;
    QTextCharFormat format;
    format.setFontPointSize(pointSize_);
    setFormat(0, static_cast<int>(text.size()), format);
  }

 private:
  QString separator_;
  qreal pointSize_ = 0;
};

HelpTextBox::HelpTextBox(const QString& separator, QWidget* parent)
    : QPlainTextEdit(parent), separator_(separator), fit_(new SeparatorFit(separator, document())) {
  // The guide opens to be read: a blinking caret would make it look like a form to fill.
  setCursorWidth(0);
}

void HelpTextBox::ShowCaret() {
  if (cursorWidth() == 0) setCursorWidth(1);
}

void HelpTextBox::keyPressEvent(QKeyEvent* event) {
  ShowCaret();
  QPlainTextEdit::keyPressEvent(event);
}

void HelpTextBox::mousePressEvent(QMouseEvent* event) {
  ShowCaret();
  QPlainTextEdit::mousePressEvent(event);
}

qreal HelpTextBox::SeparatorPointSize() const {
  return fit_->PointSize();
}

void HelpTextBox::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  FitSeparators();
}

void HelpTextBox::FitSeparators() {
  // A line is laid out within the viewport less the document's margin on both sides; a
  // pixel is kept spare against rounding in the layout.
  const qreal room = viewport()->width() - 2 * document()->documentMargin() - 1;
  QFont font = this->font();
  if (QFontMetricsF(font).horizontalAdvance(separator_) <= room) {
    fit_->SetPointSize(0);
    return;
  }
  const qreal full = font.pointSizeF();
  qreal size = full * std::max<qreal>(room, 0) / QFontMetricsF(font).horizontalAdvance(separator_);
  size = std::floor(size * 10) / 10;
  for (; size > 0.5; size -= 0.1) {
    font.setPointSizeF(size);
    if (QFontMetricsF(font).horizontalAdvance(separator_) <= room) break;
  }
  fit_->SetPointSize(std::max<qreal>(size, 0.5));
}

}  // namespace rimbalo
