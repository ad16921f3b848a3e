#include "help/CAboutDlg.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "app/DialogBuilder.h"
#include "app/DialogTemplate.h"
#include "app/Icons.h"
#include "data/StringTable.h"

namespace rimbalo {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  DialogBuilder builder(AboutDialogTemplate());
  builder.Build(*this);
  setFixedSize(size());
  setModal(true);
  setWindowIcon(AppIcon());
  connect(static_cast<QPushButton*>(builder.Control(1)), &QPushButton::clicked, this,
          &QDialog::accept);
  history_ = static_cast<QPlainTextEdit*>(builder.Control(1006));
  history_->setPlainText(
      QString::fromStdString(HistoryText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

std::string CAboutDlg::HistoryText() {
  std::string text;
  for (int id : {30201, 30200}) {
    if (const auto line = LookupString(id)) text += std::string(*line) + "\r\n";
  }
  return text;
}

}  // namespace rimbalo
