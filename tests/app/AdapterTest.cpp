/*
 * Checks the Qt versions of Messages and Progress against real widgets. Show blocks until a button
 * is pressed, so a BoxAnswerer is armed first; its timer fires inside the box's own event loop,
 * notes what the box shows and clicks the chosen button. The expectations then compare those
 * notes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "res/Ids.h"
#include "widgets/QtMessages.h"
#include "widgets/QtProgress.h"

namespace rimbalo {
namespace {

// Answers the next message box with `button` once it is open, noting what it showed.
struct BoxAnswerer {
  explicit BoxAnswerer(QMessageBox::StandardButton answer) : button(answer) {}
  QMessageBox::StandardButton button;
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QWidget* parent = nullptr;

  void Arm() {
    // The callback holds this, so the answerer must live until it has run.
    QTimer::singleShot(0, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // No message box is open yet, so try again on the next pass of the event loop.
      if (!box) return Arm();
      caption = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = box->standardButtons();
      parent = box->parentWidget();
      // The click ends the wait in Show, so everything is noted before it.
      box->button(button)->click();
    });
  }
};

TEST(QtMessagesTest, ErrorAndQuestionBoxesOwnedByTheWindow) {
  QWidget owner;
  QtMessages messages(&owner);

  BoxAnswerer error(QMessageBox::Ok);
  error.Arm();
  EXPECT_EQ(messages.Show("読めません", MessageStyle::Error), MessageAnswer::Ok);
  EXPECT_EQ(error.caption, QStringLiteral("Rimbalo"));
  EXPECT_EQ(error.text, QStringLiteral("読めません"));
  EXPECT_EQ(error.icon, QMessageBox::Critical);
  EXPECT_EQ(error.buttons, QMessageBox::Ok);
  EXPECT_EQ(error.parent, &owner);

  BoxAnswerer question(QMessageBox::Yes);
  question.Arm();
  // The expected text below shows the prefix and the table's string joined with nothing added
  // between.
  EXPECT_EQ(ShowMessageById(messages, msg::kConfirmRun, "作成対象：3件\n", MessageStyle::Question),
            MessageAnswer::Yes);
  EXPECT_EQ(question.text, QStringLiteral("作成対象：3件\n処理を開始してもよろしいですか"));
  EXPECT_EQ(question.icon, QMessageBox::Question);
  EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);

  BoxAnswerer no(QMessageBox::No);
  no.Arm();
  EXPECT_EQ(messages.Show("?", MessageStyle::Question), MessageAnswer::No);
}

TEST(QtProgressTest, MovesTheBar) {
  QProgressBar bar;
  QtProgress progress(bar);
  // QProgressBar ignores a value outside its range, so the range comes before the position.
  progress.SetRange(0, 40);
  progress.SetPosition(13);
  EXPECT_EQ(bar.maximum(), 40);
  EXPECT_EQ(bar.value(), 13);
}

}  // namespace
}  // namespace rimbalo
