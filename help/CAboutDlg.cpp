#include "help/CAboutDlg.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "dialog/DialogTemplate.h"
#include "dialog/VersionHistory.h"
#include "res/Ids.h"
#include "widgets/DialogBuilder.h"
#include "widgets/Icons.h"
#include "widgets/ScreenFit.h"

namespace rimbalo {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  builder_ = std::make_unique<DialogBuilder>(AboutDialogTemplate());
  DialogBuilder& builder = *builder_;
  builder.Build(*this);
  setFixedSize(size());
  // At a large scale the template's size can exceed the screen: the controls are then
  // placed smaller, as in the main window, and the window is centred on the screen.
  new ScreenFit(*this, [this](QSize room) {
    if (!builder_->FitInto(*this, room)) return false;
    setFixedSize(builder_->DialogSize().boundedTo(room));
    return true;
  });
  setModal(true);
  setWindowIcon(AppIcon());
  connect(static_cast<QPushButton*>(builder.Control(about_dialog::kOk)), &QPushButton::clicked,
          this, &QDialog::accept);
  history_ = static_cast<QPlainTextEdit*>(builder.Control(about_dialog::kVersionText));
  history_->setPlainText(
      QString::fromStdString(HistoryText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

CAboutDlg::~CAboutDlg() = default;

std::string CAboutDlg::HistoryText() {
  return VersionHistoryText();
}

}  // namespace rimbalo
