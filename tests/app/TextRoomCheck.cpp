// Every text of the windows against the room its control gives it, in the face, the scale
// and the locale the process was started with (set by CTest for each case of the table:
// RIMBALO_FACE names the face the windows must get). A failure names each cut text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <string>

#include "app/CTovariApp.h"
#include "app/CTovariDlg.h"
#include "app/CompanyListView.h"
#include "app/DataFileDialog.h"
#include "dialog/ColumnHeader.h"
#include "help/CAboutDlg.h"
#include "res/Ids.h"
#include "tests/app/DrawnTexts.h"
#include "tests/app/TestData.h"
#include "tests/settings/MemoryProfile.h"
#include "tests/support/RecordingMessages.h"
#include "widgets/QtProgress.h"
#include "widgets/TextRoom.h"

namespace rimbalo {
namespace {

QString TextOf(const QWidget& w) {
  if (auto* label = qobject_cast<const QLabel*>(&w)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(&w)) return button->text();
  if (auto* box = qobject_cast<const QGroupBox*>(&w)) return box->title();
  return {};
}

// Each control of `window` whose text needs more room than the control has, with both;
// each group frame whose edges lie outside the window, and each text within a frame that
// reaches past the frame's inner edge (the frame line would run through it or under it).
std::string CutControls(const QWidget& window) {
  std::string cut;
  const QList<QWidget*> children = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (const QWidget* w : children) {
    if (!w->isVisible()) continue;
    const int width = WidthForText(*w);
    const int height = HeightForText(*w);
    if (width > w->width() || height > w->height()) {
      cut += "「" + TextOf(*w).toStdString() + "」 needs " + std::to_string(width) + "×" +
             std::to_string(height) + " px, has " + std::to_string(w->width()) + "×" +
             std::to_string(w->height()) + "\n";
    }
  }
  for (const QWidget* w : children) {
    const auto* frame = qobject_cast<const QGroupBox*>(w);
    if (!frame || !frame->isVisible()) continue;
    const std::string title = "「" + frame->title().toStdString() + "」";
    if (!window.rect().contains(frame->geometry())) {
      cut += title + " frame reaches to x " + std::to_string(frame->geometry().right()) +
             ", the window ends at " + std::to_string(window.width() - 1) + "\n";
    }
    const QRect inner = FrameInnerRect(*frame).translated(frame->pos());
    for (const QWidget* inside : children) {
      if (inside == frame || !inside->isVisible() || !inner.intersects(inside->geometry()))
        continue;
      // A control without a text of its own needs all of its room.
      const int need = WidthForText(*inside) > 0 ? WidthForText(*inside) : inside->width();
      const int textRight = inside->x() + need - 1;
      if (textRight > inner.right()) {
        cut += "「" + TextOf(*inside).toStdString() + "」 reaches to x " +
               std::to_string(textRight) + " in " + title + ", whose frame is at " +
               std::to_string(inner.right() + 1) + "\n";
      }
    }
  }
  return cut;
}

// Each text in `wanted` that `widget` does not draw whole. A text may be drawn in pieces
// (one per script or fallback face), so the pieces are read joined.
std::string CutTexts(const QString& drawn, const QStringList& wanted) {
  std::string cut;
  for (const QString& text : wanted) {
    if (!drawn.contains(text)) cut += "「" + text.toStdString() + "」\n";
  }
  return cut;
}

std::string CutTexts(QWidget& widget, const QStringList& wanted) {
  return CutTexts(DrawnTexts(widget).join(QString()), wanted);
}

// The window and its frame within the screen's free area.
void ExpectOnScreen(const QWidget& window) {
  const QRect available = window.screen()->availableGeometry();
  EXPECT_TRUE(available.contains(window.frameGeometry()))
      << window.windowTitle().toStdString() << " at " << window.frameGeometry().x() << ","
      << window.frameGeometry().y() << " " << window.frameGeometry().width() << "×"
      << window.frameGeometry().height() << " on " << available.width() << "×"
      << available.height();
}

class TextRoomCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    profile.WriteText("Path",
                      WriteDataFile(dir, "sample.csv", {"株式会社サンプル商事"}).toStdString());
    dialog = std::make_unique<CTovariDlg>(profile, &messages);
    dialog->show();
    QApplication::processEvents();
  }

  QTemporaryDir dir;
  MemoryProfile profile;
  test::RecordingMessages messages{MessageAnswer::No};
  std::unique_ptr<CTovariDlg> dialog;
};

TEST_F(TextRoomCheck, EveryWindowGetsTheFaceItAsksFor) {
  const QString wanted = QFontInfo(QFont(qEnvironmentVariable("RIMBALO_FACE"))).family();
  EXPECT_EQ(QFontInfo(dialog->font()).family(), wanted);
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), wanted);  // menus, boxes, tips
  CAboutDlg about(dialog.get());
  EXPECT_EQ(QFontInfo(about.font()).family(), wanted);
}

TEST_F(TextRoomCheck, MainWindowHoldsEveryTextOnTheScreen) {
  ExpectOnScreen(*dialog);
  EXPECT_EQ(CutControls(*dialog), "");
  for (const QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isVisible()) {
      EXPECT_TRUE(dialog->rect().contains(w->geometry())) << TextOf(*w).toStdString();
    }
  }
}

TEST_F(TextRoomCheck, ProgressTextInTheWindowsFaceAndSize) {
  auto* bar = static_cast<QProgressBar*>(dialog->Control(main_dialog::kProgress));
  QtProgress progress(*bar);
  progress.SetRange(0, 30);
  progress.SetPosition(13);
  progress.SetText("13/30社 作成中");
  EXPECT_EQ(QFontInfo(bar->font()).family(), QFontInfo(dialog->font()).family());
  EXPECT_EQ(QFontInfo(bar->font()).pixelSize(), QFontInfo(dialog->font()).pixelSize());
  EXPECT_GE(bar->height(), QFontMetrics(bar->font()).height() + 2);
  EXPECT_EQ(CutTexts(*bar, {QStringLiteral("13/30社 作成中")}), "");
}

TEST_F(TextRoomCheck, ListHeadersAreWhole) {
  ASSERT_EQ(dialog->Table().RowCount(), 1);
  QHeaderView* header = dialog->List().horizontalHeader();
  QStringList headers;
  for (int c = 0; c < kColumnCount; ++c) headers << QString::fromStdString(ColumnHeader(c));
  // Drawn a view at a time, as the list is scrolled across.
  QString drawn;
  for (int offset = 0; offset < header->length(); offset += std::max(1, header->width() / 2)) {
    header->setOffset(offset);
    drawn += DrawnTexts(*header).join(QString());
  }
  header->setOffset(0);
  EXPECT_EQ(CutTexts(drawn, headers), "");
}

TEST_F(TextRoomCheck, ListMenuItemsAreWhole) {
  std::string cut;
  int items = 0;
  dialog->SetMenuRunner([&](QMenu& menu, const QPoint& at) -> QAction* {
    menu.popup(at);
    QApplication::processEvents();
    ExpectOnScreen(menu);
    QStringList texts;
    for (QAction* a : menu.actions()) {
      if (!a->isSeparator()) texts << ShownText(a->text());
    }
    items = static_cast<int>(texts.size());
    cut = CutTexts(menu, texts);
    menu.close();
    return nullptr;
  });
  dialog->ShowListMenu(QPoint(5, 5));
  EXPECT_EQ(items, 6);
  EXPECT_EQ(cut, "");
}

TEST_F(TextRoomCheck, FileDialogShowsNameSizeTypeAndDateWhole) {
  const std::unique_ptr<QFileDialog> chooser(MakeDataFileDialog(dialog.get(), dir.path()));
  chooser->show();
  auto* details = chooser->findChild<QTreeView*>();
  ASSERT_NE(details, nullptr);
  details->setFocus();  // the detail view, as the user switches to it
  QElapsedTimer waited;
  waited.start();
  while (details->model()->rowCount(details->rootIndex()) == 0 && waited.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_GT(details->model()->rowCount(details->rootIndex()), 0);
  QApplication::processEvents();
  ExpectOnScreen(*chooser);
  QStringList row;
  for (int c = 0; c < 4; ++c) {
    row << details->model()->index(0, c, details->rootIndex()).data().toString();
  }
  // Drawn a view at a time, as the user scrolls across on a small screen.
  QScrollBar* across = details->horizontalScrollBar();
  QString drawn;
  for (int at = across->minimum();; at += std::max(1, across->pageStep() / 2)) {
    across->setValue(at);
    drawn += DrawnTexts(*details->viewport()).join(QString());
    if (at >= across->maximum()) break;
  }
  EXPECT_EQ(CutTexts(drawn, row), "");
}

TEST_F(TextRoomCheck, AboutWindowHoldsEveryTextOnTheScreen) {
  CAboutDlg about(dialog.get());
  about.show();
  QApplication::processEvents();
  ExpectOnScreen(about);
  EXPECT_EQ(CutControls(about), "");
}

}  // namespace
}  // namespace rimbalo

int main(int argc, char** argv) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QDir(config.path()).absolutePath().toLocal8Bit());
  rimbalo::CTovariApp app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
