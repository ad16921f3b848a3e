/*
 * Puts up a modal Qt message box in the look its style asks for, waits for the user, and turns the
 * button pressed into a MessageAnswer.
 */
#include "widgets/QtMessages.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace rimbalo {

MessageAnswer QtMessages::Show(const std::string& text, MessageStyle style) {
  const bool question = style == MessageStyle::Question;
  // A style that is none of the three named here gets the Critical icon.
  const QMessageBox::Icon icon = question                             ? QMessageBox::Question
                                 : style == MessageStyle::Warning     ? QMessageBox::Warning
                                 : style == MessageStyle::Information ? QMessageBox::Information
                                                                      : QMessageBox::Critical;
  QMessageBox box(icon, QCoreApplication::applicationName(), QString::fromStdString(text),
                  question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, owner_);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    // Whatever other result exec() gives counts as No for a question, so nothing is agreed to
    // without a Yes.
    default:
      return question ? MessageAnswer::No : MessageAnswer::Ok;
  }
}

}  // namespace rimbalo
