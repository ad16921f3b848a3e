/*
 * Checks the help text and the help and version dialogs against fixed wording and the behaviour a
 * user meets. The text is first taken apart as plain CR LF lines; the dialog tests then show real
 * widgets, resize them and read their state back, processing events in between so that pending
 * layout work is done. HelpSeparator ties both halves together: one test fixes its width and
 * place, another finds the same line in the box and checks that it never wraps. The widgets need
 * the application object that main creates before any test runs.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "help/CAboutDlg.h"
#include "help/CHelpDlg.h"
#include "help/HelpText.h"
#include "help/HelpTextBox.h"

namespace rimbalo {
namespace {

// Splits at each CR LF and drops the ending itself, so "a\r\n\r\n" gives "a" and an empty line.
// Whatever follows the last CR LF is not returned but reported as a failure.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // For "a\r\n\r\n" start moves from 0 to 3 to 5, which is the size; one more character at the end
  // would leave it short. The check is an EXPECT because ASSERT only works in functions that
  // return void.
  EXPECT_EQ(start, text.size()) << "text must end with CR LF";
  return lines;
}

TEST(HelpTextTest, FiveSectionsEachClosedBySeparatorAndEmptyLine) {
  const std::string text = BuildHelpText();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      // Testing i first keeps a text that begins with LF from reading before its start.
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  const std::vector<std::string> lines = Lines(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(HelpSeparator(), "  " + std::string(85, '_'));

  std::vector<std::string> headings;
  std::vector<size_t> separators;
  for (size_t i = 0; i < lines.size(); ++i) {
    // rfind with position 0 can only match at the very start, so this asks whether the line begins
    // with the mark.
    if (lines[i].rfind("☆", 0) == 0) headings.push_back(lines[i]);
    if (lines[i] == HelpSeparator()) {
      separators.push_back(i);
      // Must stop the test here, as the next line is read without a further check.
      ASSERT_LT(i + 1, lines.size());
      EXPECT_EQ(lines[i + 1], "");
    }
  }
  EXPECT_EQ(headings, (std::vector<std::string>{"☆ソフトの概要", "☆ファイル仕様", "☆処理手順",
                                                "☆設定画面の説明", "☆出力ファイル名"}));
  ASSERT_EQ(separators.size(), 5u);
  // The last line is the empty one after the final separator, and the line before that separator
  // is the last with content. Five separators, each followed by an empty line, make at least ten
  // lines, so the subtractions cannot wrap below zero.
  EXPECT_EQ(separators.back(), lines.size() - 2);
  EXPECT_NE(lines[lines.size() - 3].find("社名_他n社(種別ごと).pdf"), std::string::npos);
  EXPECT_EQ(lines[1], "☆ソフトの概要");

  // Compared as whole lines, so the leading blank and the closing colon count too.
  for (const char* caption :
       {" 1 読込みファイル：", " 2 社名セット位置：", " 3 期首月：", " 4 現在日：", " 5 作成対象：",
        " 6 作成方法：", " 7 作成種別：", " 【Excelの場合】", " 【複数行の選択の仕方】"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), caption), lines.end()) << caption;
  }
}

TEST(HelpDialogTest, ResizableWindowWhoseBoxFillsItAndForgetsEdits) {
  {
    CHelpDlg help;
    EXPECT_EQ(help.windowTitle(), QStringLiteral("ヘルプ"));
    EXPECT_TRUE(help.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(help.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(help.isModal());
    help.show();
    help.resize(900, 700);
    // Lets the box take up the new window size before its geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(help.TextBox().geometry(), QRect(0, 0, 900, 700));
    EXPECT_FALSE(help.TextBox().isReadOnly());
    EXPECT_EQ(help.TextBox().lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_FALSE(help.TextBox().textCursor().hasSelection());
    // The caret appears once the user clicks into the text to edit it.
    EXPECT_EQ(help.TextBox().cursorWidth(), 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 40), QPointF(40, 40), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport, since that is the widget in a scroll area that receives the mouse.
    QApplication::sendEvent(help.TextBox().viewport(), &press);
    EXPECT_EQ(help.TextBox().cursorWidth(), 1);
    help.TextBox().setPlainText(QStringLiteral("typed"));
  }
  // The first dialog is gone with the text typed into it, so a new one must start from the help
  // text again. The box hands out plain LF where the text itself has CR LF.
  CHelpDlg again;
  EXPECT_TRUE(again.TextBox().toPlainText().startsWith(QStringLiteral("\n☆ソフトの概要")));
}

TEST(HelpDialogTest, OpensWideEnoughThatNoLineWraps) {
  CHelpDlg help;
  help.show();
  QApplication::processEvents();
  const QPlainTextEdit& box = help.TextBox();
  const QFontMetrics fm(box.font());
  // The document keeps its margin on both sides: a viewport of 800 with a margin of 4 leaves 792
  // for a line.
  const int room = box.viewport()->width() - 2 * static_cast<int>(box.document()->documentMargin());
  for (const QString& line : box.toPlainText().split(QLatin1Char('\n')))
    EXPECT_LE(fm.horizontalAdvance(line), room) << line.toStdString();
}

// Also run on 1280×800 and 800×600 screens at scale 2, where the window opens narrower than
// the line.
TEST(HelpDialogTest, SeparatorsNeverWrapWhileTheTextDoes) {
  CHelpDlg help;
  help.show();
  QApplication::processEvents();
  const QRect available = help.screen()->availableGeometry();
  EXPECT_TRUE(available.contains(help.frameGeometry()));
  const QString separator = QString::fromStdString(HelpSeparator());
  const QSize opening = help.size();
  // The opening size comes first because it depends on the screen; the others are one clearly wide
  // window and two narrow ones.
  for (const QSize size : {opening, QSize(2000, 700), QSize(420, 400), QSize(200, 300)}) {
    help.resize(size);
    QApplication::processEvents();
    int separators = 0;
    // Starts again for each size, so wrapping seen in one window cannot count for the next.
    int longest = 1;
    const QTextDocument& document = *help.TextBox().document();
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
      document.documentLayout()->blockBoundingRect(b);  // lays out blocks out of view too
      if (b.text() == separator) {
        ++separators;
        EXPECT_EQ(b.layout()->lineCount(), 1) << size.width();
      } else {
        longest = std::max(longest, b.layout()->lineCount());
      }
    }
    EXPECT_EQ(separators, 5);
    // Only the widths 420 and 200 are sure to be too narrow; at wider sizes the text may fit
    // without wrapping.
    if (size.width() <= 420) {
      EXPECT_GT(longest, 1) << "the text wraps at " << size.width();
    }
  }
  // Where the line fits it is drawn in the box's own font.
  help.resize(2000, 700);
  QApplication::processEvents();
  // Here 0 stands for no size of its own. The cast is not checked at run time, so the dialog's box
  // must really be a HelpTextBox.
  EXPECT_EQ(static_cast<HelpTextBox&>(help.TextBox()).SeparatorPointSize(), 0);
}

TEST(AboutDialogTest, ShowsNameAndHistoryNewestFirst) {
  const std::string newest = "Ver. 1.1.0 2026.12.16 Linux対応、Excelなしでの作成に対応";
  EXPECT_EQ(CAboutDlg::HistoryText(), newest +
                                          "\r\nVer. 1.01 2022.11.14 Windows 11対応\r\nVer. 1.00 "
                                          "2015.05.23 新規作成\r\n");
  CAboutDlg about;
  EXPECT_EQ(about.windowTitle(), QStringLiteral("バージョン情報"));
  EXPECT_TRUE(about.isModal());
  EXPECT_TRUE(about.HistoryBox().isReadOnly());
  // Same history as above, but the box gives its line ends back as LF.
  EXPECT_EQ(
      about.HistoryBox().toPlainText(),
      QString::fromStdString(newest) +
          QStringLiteral("\nVer. 1.01 2022.11.14 Windows 11対応\nVer. 1.00 2015.05.23 新規作成\n"));
  // Without this flag the loop would pass silently if no label carried the title.
  bool titleFound = false;
  for (QLabel* label : about.findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("Rimbalo\n(売上高・経常利益グラフ作成ソフト)")) {
      titleFound = true;
      EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
    }
  }
  EXPECT_TRUE(titleFound);
  auto* ok = about.findChild<QPushButton*>();
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral("確認(&Y)"));
  EXPECT_EQ(ok->toolTip(), QStringLiteral("バージョン情報の表示を終了します"));
  // Shown first, so that being invisible after the click proves the click closed it. click runs
  // its handlers at once, so no events need processing.
  about.show();
  ok->click();
  EXPECT_EQ(about.result(), QDialog::Accepted);
  EXPECT_FALSE(about.isVisible());
}

}  // namespace
}  // namespace rimbalo

// Runs the tests inside one application object, offscreen.
int main(int argc, char** argv) {
  // Must be set before the application object is built, which reads it then. A platform chosen by
  // the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Takes Qt's own options out of argc and argv before the test framework reads the rest, and
  // outlives every test.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
