/*
 * Drives the main window through clicks, key presses, drops and resizes, and checks what its
 * controls, company table, recorded messages and profile hold afterwards. The window is opened
 * through the fixture, whose message box is set up to answer No, so a run started here gets no
 * further than its question. Expected places are worked out from the dialog template, and the
 * expected Tab order comes from a fixed list. The colour button is tested apart, on a bare widget
 * without the main window.
 */
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>

#include "app/CompanyListView.h"
#include "app/DataFileDialog.h"
#include "dialog/DialogTemplate.h"
#include "res/Ids.h"
#include "tests/app/DialogFixture.h"
#include "widgets/ColorButton.h"
#include "widgets/ColorPopup.h"

namespace rimbalo {
namespace {

using DialogTest = DialogFixture;
using namespace main_dialog;

// Where the window puts control `c`: at its template place, except that the progress bar is
// as tall as a line of the window's font (with its frame) and the list starts that much lower.
QRect ExpectedPlace(const CTovariDlg& d, const ControlTemplate& c) {
  // The window's own builder turns template units into pixels, so the expectation follows the font
  // the window really has.
  QRect place = d.Builder().ToPixels(c.x, c.y, c.width, c.height);
  const ControlTemplate& bar = *MainDialogTemplate().Find(kProgress);
  const int barHeight = d.Builder().ToPixels(bar.x, bar.y, bar.width, bar.height).height();
  const int extra = std::max(0, QFontMetrics(d.font()).height() + 2 - barHeight);
  if (c.id == kProgress) place.setHeight(place.height() + extra);
  // setTop moves the top edge alone and leaves the bottom where it is, so the list loses exactly
  // the height the bar gains.
  if (c.id == kList) place.setTop(place.top() + extra);
  return place;
}

TEST_F(DialogTest, ControlsStandAtTheirTemplatePlacesInTabOrder) {
  CTovariDlg& d = Open();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Rimbalo(売上高・経常利益グラフ作成ソフト)"));
  const DialogTemplate& t = MainDialogTemplate();
  EXPECT_EQ(d.size(), d.Builder().DialogSize());
  std::vector<QWidget*> tabStops;
  for (const ControlTemplate& c : t.controls) {
    if (c.id == kStaticId) continue;
    QWidget* w = d.Control(c.id);
    ASSERT_NE(w, nullptr) << c.id;
    const QRect want = ExpectedPlace(d, c);
    EXPECT_EQ(w->pos(), want.topLeft()) << c.id;
    EXPECT_EQ(w->width(), want.width()) << c.id;
    // A Win32 dialog template counts the drop-down list in a combo box's height, so the height of
    // the closed box is not compared.
    if (c.kind != ControlKind::ComboBox) {
      EXPECT_EQ(w->height(), want.height()) << c.id;
    }
    if (w->focusPolicy() & Qt::TabFocus) tabStops.push_back(w);
  }
  // Tab walks the tab stops in template order, from the list on.
  QWidget* w = tabStops.front();
  // Qt's focus chain also holds widgets that Tab passes over and widgets nested inside a control.
  // The inner loop steps on until it meets a Tab stop that is a direct child of the window.
  for (size_t i = 1; i < tabStops.size(); ++i) {
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus) || w->parentWidget() != &d);
    EXPECT_EQ(w, tabStops[i]) << "tab stop " << i;
  }
  EXPECT_EQ(static_cast<QComboBox*>(d.Control(kFirstMonth))->count(), 12);
  EXPECT_EQ(d.Control(kBrowse)->toolTip(),
            QStringLiteral("作成元となる数値などの入ったファイルを指定します　※ "
                           "下のリストに直接ドラッグ＆ドロップしてもセットできます"));
}

// The controls Tab stops at, in template order, as the Win32 window's tab stops are.
const int kTabStops[] = {kList,        kPathBox,        kBrowse,           kNowText, kRun,
                         kClose,       kCheckAllButton, kUncheckAllButton, kAbout,   kHelp,
                         kSalesColour, kProfitColour,   kFirstMonth};

// The window shown and active with rows in its list, the keyboard in the list.
void ShowWithRows(CTovariDlg& d, const QTemporaryDir& dir) {
  ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "tab.csv", 3)));
  d.show();
  d.activateWindow();
  // Showing and activating take effect through events; until the window is active, setFocus on the
  // list would not make it the application's focus widget.
  QApplication::processEvents();
  d.List().setCurrentIndex(d.List().model()->index(1, 2));
  d.List().setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), &d.List());
}

// Sends the key to whichever widget has the focus, as the keyboard would. Qt reports Shift+Tab as
// Key_Backtab with the Shift modifier, not as Key_Tab.
void PressTab(bool back) {
  QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                back ? Qt::ShiftModifier : Qt::NoModifier);
  QApplication::sendEvent(QApplication::focusWidget(), &tab);
  QApplication::processEvents();
}

TEST_F(DialogTest, TabWalksEveryControlOnceAndTheListIsOneStop) {
  CTovariDlg& d = Open();
  ShowWithRows(d, dir);
  const QModelIndex current = d.List().currentIndex();
  const size_t count = std::size(kTabStops);
  // The focus starts on the list, entry 0, so press i must land on entry i. The modulo closes the
  // circle: press 13 of the 13 stops gives entry 0, the list again.
  for (size_t i = 1; i <= count; ++i) {
    PressTab(false);
    EXPECT_EQ(QApplication::focusWidget(), d.Control(kTabStops[i % count])) << "tab " << i;
  }
  EXPECT_EQ(d.List().currentIndex(), current);  // the cells are not walked
  // The way back starts on the list too: i = 13 expects entry 12, the month box, and i = 1 expects
  // entry 0.
  for (size_t i = count; i > 0; --i) {
    PressTab(true);
    EXPECT_EQ(QApplication::focusWidget(), d.Control(kTabStops[(i - 1) % count]))
        << "shift+tab " << i;
  }
}

TEST_F(DialogTest, EveryTabStopShowsThatItHasTheFocus) {
  CTovariDlg& d = Open();
  ShowWithRows(d, dir);
  // Reached by Tab, as the keyboard reaches it: each control must look different then.
  const size_t count = std::size(kTabStops);
  for (size_t i = 1; i <= count; ++i) {
    QWidget* w = d.Control(kTabStops[i % count]);
    // Taken while the stop before it still has the focus, so the two pictures differ only if the
    // control draws its focus. The last round comes back to the list, which is thereby checked as
    // well.
    const QImage away = w->grab().toImage();
    PressTab(false);
    ASSERT_TRUE(w->hasFocus()) << kTabStops[i % count];
    EXPECT_NE(w->grab().toImage(), away) << kTabStops[i % count];
  }
}

TEST_F(DialogTest, RadioGroupsAreExclusiveEachOnItsOwn) {
  CTovariDlg& d = Open();
  const int groups[][3] = {{kNameLeft, kNameCentre, kNameRight},
                           {kOutputWorkbook, kOutputPdf, kOutputBoth},
                           {kPerCompany, kAllByCompany, kAllByKind},
                           {kTabCode, kTabCompanyName, kTabCodeAndName}};
  // The first button of all four groups is clicked before anything is checked. Were two groups
  // joined, the click in the later one would have cleared the earlier one. RunOptions starts each
  // choice on its third button, hence the check that g[2] went off.
  for (const auto& g : groups) static_cast<QAbstractButton*>(d.Control(g[0]))->click();
  for (const auto& g : groups) {
    EXPECT_TRUE(static_cast<QAbstractButton*>(d.Control(g[0]))->isChecked()) << g[0];
    EXPECT_FALSE(static_cast<QAbstractButton*>(d.Control(g[2]))->isChecked()) << g[2];
  }
}

TEST_F(DialogTest, NeverSmallerThanAtOpeningAndTheListFollowsTheSize) {
  CTovariDlg& d = Open();
  d.show();
  const QSize initial = d.size();
  EXPECT_EQ(d.minimumSize(), initial);
  QWidget* list = d.Control(kList);
  QWidget* bar = d.Control(kProgress);
  const QRect pathBox = d.Control(kPathBox)->geometry();
  const QPoint listAt = list->pos();
  const int barHeight = bar->height();
  // The margins right of and below the list, as the template places it in this font.
  const int right = initial.width() - list->geometry().right() - 1;
  // QRect::bottom() is top + height - 1, so 1 more is taken off. A list at 20 with height 100 has
  // bottom() 119; in a window 130 high the margin is 130 - 119 - 1 = 10.
  const int below = initial.height() - list->geometry().bottom() - 1;
  ASSERT_GT(right, 0);

  // The extra space must go to the list, and to the bar in width only; the margins and the path
  // box stay as they were.
  d.resize(initial.width() + 120, initial.height() + 70);
  EXPECT_EQ(bar->width(), list->width());
  EXPECT_EQ(bar->height(), barHeight);
  EXPECT_EQ(d.width() - list->geometry().right() - 1, right);
  EXPECT_EQ(d.height() - list->geometry().bottom() - 1, below);
  EXPECT_EQ(list->pos(), listAt);
  EXPECT_EQ(d.Control(kPathBox)->geometry(), pathBox);

  d.resize(initial.width() - 50, initial.height() - 50);  // refused by the minimum
  EXPECT_EQ(d.size(), initial);

  // A client area smaller than the margins (minimised) gives zero, never a negative size.
  QResizeEvent tiny(QSize(4, 4), d.size());
  // The event is sent by hand because the minimum size keeps resize() from going this low. The
  // window keeps its size and only its resize handling sees 4 by 4.
  QApplication::sendEvent(&d, &tiny);
  EXPECT_EQ(list->size(), QSize(0, 0));
  EXPECT_EQ(bar->width(), 0);
}

// Also run on 1280×800 and 800×600 screens at scale 2, where the template's size exceeds
// the screen.
TEST_F(DialogTest, OpensWithinTheScreenWithEveryControlInside) {
  CTovariDlg& d = Open();
  d.show();
  QApplication::processEvents();
  const QRect available = d.screen()->availableGeometry();
  // frameGeometry() counts the title bar and borders too, so the whole frame has to fit and not
  // just the client area.
  EXPECT_TRUE(available.contains(d.frameGeometry()))
      << available.width() << "x" << available.height();
  EXPECT_EQ(d.minimumSize(), d.size());
  // Direct children only: the geometry of a deeper widget is relative to its own parent and could
  // not be compared with the window's rectangle.
  for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isVisible()) {
      EXPECT_TRUE(d.rect().contains(w->geometry())) << w->metaObject()->className();
    }
  }
  // Every control keeps its template place, in whatever font the window opened with.
  for (const ControlTemplate& c : MainDialogTemplate().controls) {
    if (c.id == kStaticId || c.kind == ControlKind::ComboBox) continue;
    EXPECT_EQ(d.Control(c.id)->geometry(), ExpectedPlace(d, c)) << c.id;
  }
}

TEST_F(DialogTest, RunButtonRunsTheCoresRun) {
  CTovariDlg& d = Open();
  static_cast<QPushButton*>(d.Control(kRun))->click();
  ASSERT_EQ(messages.shown.size(), 1u);
  // rfind with start 0 can match only at the front, so this tests how the message begins and
  // leaves the rest of its text open.
  EXPECT_EQ(messages.shown[0].text.rfind("リストにファイル内容がセットされていません\n", 0), 0u);

  // With a checked row the run stores the options and asks; a No makes nothing.
  ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "a.csv", 3)));
  d.Table().SetChecked(1, true);
  d.OnOK();
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, "作成対象：1件\n処理を開始してもよろしいですか");
  // The fixture empties writeOrder when it opens the window, so this counts the writes since then,
  // over both runs. Answering No does not take them back.
  EXPECT_EQ(profile.writeOrder.size(), 11u);
  EXPECT_EQ(d.Settings().CheckedCount, 1);
}

TEST_F(DialogTest, EscapeClosesWithoutStoring) {
  CTovariDlg& d = Open();
  d.show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&d, &esc);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_TRUE(profile.writeOrder.empty());
}

TEST_F(DialogTest, DropsOnAnyControlReachTheCoresDropRule) {
  CTovariDlg& d = Open();
  const QString first = WriteDataFile(dir, "first.csv", 2);
  const QUrl folder = QUrl::fromLocalFile(dir.path());
  auto box = [&] { return static_cast<QLineEdit*>(d.Control(kPathBox))->text(); };

  // Dropped on the list itself, through the real drop event; the folder is skipped.
  QMimeData mime;
  // Three kinds of address in one drop: a folder, a web address and, last, a local file. Only the
  // last can be loaded, so the test fails if the first entry is simply taken.
  mime.setUrls(
      {folder, QUrl(QStringLiteral("https://example.com/a.csv")), QUrl::fromLocalFile(first)});
  // In a Qt scroll area the viewport lies on top and receives the drag events, so they are sent
  // there and not to the list.
  QWidget* viewport = d.List().viewport();
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  EXPECT_EQ(box(), first);
  EXPECT_EQ(d.Table().RowCount(), 2);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DialogTest, DroppedPathsLongerThan254CharactersLoadWhole) {
  CTovariDlg& d = Open();
  // The parts alone give 100 + 1 + 100 + 1 + 6 + 1 + 64 = 273 characters, so the length is reached
  // however short the temporary folder's path is. It is spread over several names because file
  // systems limit the length of a single one.
  const QString deep = QDir(dir.path()).filePath(QString(100, 'a') + "/" + QString(100, 'b'));
  ASSERT_TRUE(QDir().mkpath(deep));
  QTemporaryDir holder(deep + "/XXXXXX");
  const QString file = WriteDataFile(holder, QString(60, 'c') + ".csv", 3);
  ASSERT_GT(file.size(), 254);
  d.HandleDrop({QUrl::fromLocalFile(file)});
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(d.Table().RowCount(), 3);
}

TEST_F(DialogTest, TheAllFilesFilterListsFilesWithoutADot) {
  CTovariDlg& d = Open();
  // The dialog has the window as its parent, yet the test may own it: it is deleted when the test
  // body ends, before the window, and a deleted QObject leaves its parent's list.
  const std::unique_ptr<QFileDialog> chooser(MakeDataFileDialog(&d, dir.path()));
  const QStringList filters = chooser->nameFilters();
  ASSERT_EQ(filters.size(), 2);
  // The patterns between the brackets, as the dialog applies them.
  const QString all = filters.last();
  // Takes what stands after the last "(" and drops the closing bracket: a filter such as "X (*.a
  // *.b)" gives "*.a" and "*.b".
  const QStringList patterns =
      all.mid(all.lastIndexOf('(') + 1).chopped(1).split(' ', Qt::SkipEmptyParts);
  for (const char* name : {"monthly", "月次.csv", "data.tsv"}) {
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement. The name without a dot is the case that a pattern such as "*.*" would miss.
    QFile(QDir(dir.path()).filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly);
  }
  EXPECT_EQ(QDir(dir.path()).entryList(patterns, QDir::Files, QDir::Name),
            (QStringList{"data.tsv", "monthly", QString::fromUtf8("月次.csv")}))
      << all.toStdString();
}

TEST_F(DialogTest, BrowseLoadsTheChosenFileAndCancelChangesNothing) {
  CTovariDlg& d = Open();
  const QString file = WriteDataFile(dir, "chosen.csv", 4);
  // The chooser replaces the real file dialog, which would wait for a user. An empty path stands
  // for Cancel.
  d.SetFileChooser([] { return QString(); });
  d.BrowseDataFile();
  EXPECT_EQ(d.Table().RowCount(), 0);
  d.SetFileChooser([&] { return file; });
  static_cast<QPushButton*>(d.Control(kBrowse))->click();
  EXPECT_EQ(d.Table().RowCount(), 4);
  EXPECT_EQ(static_cast<QLineEdit*>(d.Control(kPathBox))->text(), file);
  EXPECT_EQ(d.Table().CheckedCount(), 0);
}

}  // namespace
}  // namespace rimbalo

namespace rimbalo {
namespace {

// 0x123456 holds red 0x56, green 0x34 and blue 0x12. A conversion that swapped red and blue in one
// direction only would bring it back as 0x563412.
TEST(ColorButtonTest, KeepsRedInTheLowByteAndPicksFromAFiveColumnPalette) {
  EXPECT_EQ(ColorButton::ToQColor(Colour::FromBgr(0x0000FF)), QColor(255, 0, 0));
  EXPECT_EQ(ColorButton::FromQColor(QColor(0, 0, 255)).Bgr(), 0xFF0000u);
  EXPECT_EQ(ColorButton::FromQColor(ColorButton::ToQColor(Colour::FromBgr(0x123456))).Bgr(),
            0x123456u);

  // Declared before the button so that it is destroyed after it; otherwise the parent would delete
  // a child that lives on the stack.
  QWidget owner;
  ColorButton button(5, QStringLiteral("Other"), &owner);
  button.SetColor(Colour::FromRgb(255, 0, 0));
  uint32_t signalled = 0;
  QObject::connect(&button, &ColorButton::colorChanged,
                   [&](Colour colour) { signalled = colour.Bgr(); });
  // Every swatch gives the dialog data's colour of its place, row by row, as the Win32
  // palette does; the current colour is the one marked.
  const std::span<const uint32_t> palette = ColourPalette();
  ASSERT_EQ(palette.size(), 20u);
  for (size_t i = 0; i < palette.size(); ++i) {
    SCOPED_TRACE(i);
    // Each round starts from the colour picked in the round before, the first from the red set
    // above, so the mark is checked at a new place as the picks move on.
    const uint32_t before = button.Color().Bgr();
    button.OpenPalette();
    auto* popup = owner.findChild<ColorPopup*>();
    ASSERT_NE(popup, nullptr);
    auto* grid = static_cast<QGridLayout*>(popup->layout());
    EXPECT_EQ(grid->columnCount(), 5);
    const QList<QPushButton*> other = popup->findChildren<QPushButton*>();
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(other[0]->text(), QStringLiteral("Other"));
    for (size_t j = 0; j < palette.size(); ++j) {
      // Entry j lies in row j / 5 and column j % 5: entry 13 is in row 2, column 3, both counted
      // from 0.
      auto* swatch = static_cast<QToolButton*>(grid->itemAtPosition(j / 5, j % 5)->widget());
      EXPECT_EQ(swatch->isChecked(), palette[j] == before) << j;
    }
    static_cast<QToolButton*>(grid->itemAtPosition(i / 5, i % 5)->widget())->click();
    // Removed at once, so that findChild in the next round can only return the newly opened popup.
    delete popup;
    EXPECT_EQ(button.Color().Bgr(), palette[i]);
    EXPECT_EQ(signalled, palette[i]);
  }
}

}  // namespace
}  // namespace rimbalo
