#include "widgets/QtMessages.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace rimbalo {

MessageAnswer QtMessages::Show(const std::string& text, MessageStyle style) {
  const bool question = style == MessageStyle::Question;
  QMessageBox box(question ? QMessageBox::Question : QMessageBox::Critical,
                  QCoreApplication::applicationName(), QString::fromStdString(text),
                  question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, owner_);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    default:
      return question ? MessageAnswer::No : MessageAnswer::Ok;
  }
}

}  // namespace rimbalo
