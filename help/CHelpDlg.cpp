#include "help/CHelpDlg.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>
#include <cmath>

#include "dialog/DialogTemplate.h"
#include "help/HelpText.h"
#include "help/HelpTextBox.h"
#include "res/Ids.h"
#include "widgets/DialogBuilder.h"
#include "widgets/Icons.h"
#include "widgets/ScreenFit.h"

namespace rimbalo {
namespace {

constexpr int kSideMargin = 15;  // pixels beside the text, left and right

}  // namespace

CHelpDlg::CHelpDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  DialogBuilder builder(HelpDialogTemplate());
  HelpTextBox* box = nullptr;
  builder.Build(*this, [&box](const ControlTemplate& c, QWidget* parent) -> QWidget* {
    if (c.id != help_dialog::kText) return nullptr;
    box = new HelpTextBox(QString::fromStdString(HelpSeparator()), parent);
    box->setFrameShape(QFrame::NoFrame);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
  });
  setModal(true);
  setWindowIcon(AppIcon());
  text_ = box;
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Margins left and right; the gap is painted like the text's background.
  box->SetSideMargins(kSideMargin, kSideMargin);
  text_->setAutoFillBackground(true);
  text_->setBackgroundRole(QPalette::Base);
  // The guide is kept with CR LF line ends; the box takes plain line feeds.
  text_->setPlainText(QString::fromStdString(BuildHelpText())
                          .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  FitWidestLine();
  // At a large scale the window may not fit the screen's free area, title bar included;
  // made smaller it is centred on the screen rather than over the main window.
  new ScreenFit(*this, [this](QSize room) {
    if (width() <= room.width() && height() <= room.height()) return false;
    resize(size().boundedTo(room));
    return true;
  });
}

void CHelpDlg::FitWidestLine() {
  // The template's width is in the other platform's pixels: in this font its separators
  // and longest sentences would wrap, leaving 「す。」 alone. The window opens as wide as
  // the widest line needs, within the screen.
  const QFontMetrics fm(text_->font());
  int widest = 0;
  for (const QString& line : text_->toPlainText().split(QLatin1Char('\n')))
    widest = std::max(widest, fm.horizontalAdvance(line));
  const int needed = widest + 2 * kSideMargin +
                     2 * static_cast<int>(std::ceil(text_->document()->documentMargin())) +
                     2 * text_->frameWidth() + text_->verticalScrollBar()->sizeHint().width() +
                     fm.averageCharWidth();
  int room = needed;
  if (const QScreen* s = screen()) room = s->availableGeometry().width();
  if (width() < needed) resize(std::min(needed, room), height());
}

void CHelpDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (!text_) return;
  text_->setGeometry(0, 0, event->size().width(), event->size().height());
  text_->show();
}

void CHelpDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!firstShow_ || !text_) return;
  // Open at the top with nothing selected.
  QTextCursor cursor = text_->textCursor();
  cursor.movePosition(QTextCursor::Start);
  text_->setTextCursor(cursor);
  text_->ensureCursorVisible();
  firstShow_ = false;
}

}  // namespace rimbalo
