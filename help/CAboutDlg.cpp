#include "help/CAboutDlg.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "dialog/DialogTemplate.h"
#include "dialog/VersionHistory.h"
#include "res/Ids.h"
#include "widgets/DialogBuilder.h"
#include "widgets/Icons.h"

namespace rimbalo {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  DialogBuilder builder(AboutDialogTemplate());
  builder.Build(*this);
  setFixedSize(size());
  setModal(true);
  setWindowIcon(AppIcon());
  connect(static_cast<QPushButton*>(builder.Control(about_dialog::kOk)), &QPushButton::clicked,
          this, &QDialog::accept);
  history_ = static_cast<QPlainTextEdit*>(builder.Control(about_dialog::kVersionText));
  history_->setPlainText(
      QString::fromStdString(HistoryText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

std::string CAboutDlg::HistoryText() {
  return VersionHistoryText();
}

}  // namespace rimbalo
