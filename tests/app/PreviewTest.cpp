/*
 * Opens the preview by double-click, by menu command and by the menu key, and checks that it
 * follows the current row, the options and a newly loaded file. The expected pages are laid out
 * afresh from the options the window shows; both sets are then drawn and compared pixel by pixel,
 * so a preview that missed a change is found out. The helpers read the fixture's window directly,
 * so it must be open and loaded before they are called.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <variant>

#include "app/CompanyListView.h"
#include "app/QtPreviewWindow.h"
#include "base/Utf8Path.h"
#include "generate/PagePreview.h"
#include "generate/SheetFilling.h"
#include "render/PageRenderer.h"
#include "res/Ids.h"
#include "settings/QSettingsProfile.h"
#include "shared/DataFileLookup.h"
#include "tests/app/DialogFixture.h"

namespace rimbalo {
namespace {

using namespace main_dialog;

class PreviewTest : public DialogFixture {
 protected:
  // The page images the window shows against the renderer's own of row `row` with the
  // options the window shows.
  void ExpectSamePagesAsTheRenderer(int row) {
    CTovariDlg& d = *dialog;
    GenerationSettings settings;
    // Assigns only the RunOptions part of the settings. The template path is added below, and the
    // other fields keep their defaults.
    static_cast<RunOptions&>(settings) = d.Core().OptionsShown();
    settings.TemplatePath =
        *FindDataFile(
             kTemplateFileName,
             DataFileFolders(PathFromUtf8(QCoreApplication::applicationDirPath().toStdString())))
             .found;
    const auto fonts = render::SystemFontCatalogue();
    const PreviewPages expected = LayOutPreview(d.Table(), row, settings, *fonts);
    const auto& shown = d.Preview().Pages();
    // Checked with ASSERT because the loop below indexes both lists by the same number. A
    // company's preview has two pages.
    ASSERT_EQ(shown.size(), expected.pages.size());
    ASSERT_EQ(shown.size(), 2u);
    for (size_t p = 0; p < shown.size(); ++p) {
      EXPECT_EQ(render::DrawPageImage(shown[p], 40, *fonts).pixels,
                render::DrawPageImage(expected.pages[p], 40, *fonts).pixels)
          << "page " << p + 1;
    }
  }

  // Where the first text run holding `text` starts on the first page, or -1.
  double TextX(const std::string& text) {
    // Matches a run's whole text, not a part of it, and takes the first match in the page's order
    // of items.
    for (const auto& item : dialog->Preview().Pages().front().items)
      if (const auto* run = std::get_if<render::TextRun>(&item); run && run->utf8 == text)
        return run->x;
    // Absence is a negative number, which is why a caller can test for presence with "at least 0".
    return -1;
  }

  QString Title() const { return dialog->Preview().windowTitle(); }
  std::string Label(int row) const { return CompanyLabel(dialog->Table(), row); }
};

TEST_F(PreviewTest, OpensOnTheClickedRowAndFollowsTheRowAndEachOption) {
  CTovariDlg& d = Open();
  ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "p.csv", 3)));
  d.show();
  EXPECT_FALSE(d.Preview().isVisible());

  // A double-click on the second row.
  CompanyListView& list = d.List();
  const QRect second = list.visualRect(list.model()->index(1, 2));
  // A Qt item view treats a double-click as an ordinary press unless the same cell was pressed
  // before, so a press and release come first.
  QTest::mousePress(list.viewport(), Qt::LeftButton, {}, second.center());
  QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, second.center());
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second.center());
  ASSERT_TRUE(d.Preview().isVisible());
  EXPECT_EQ(Title().toStdString(), "プレビュー - " + Label(1));
  EXPECT_EQ(d.Preview().Note(), QString()) << "the stock template is drawn whole";
  ExpectSamePagesAsTheRenderer(1);

  // Another row.
  list.setCurrentIndex(list.model()->index(2, 1));
  // Changing the current row is enough: the open preview must follow without being opened again.
  EXPECT_EQ(Title().toStdString(), "プレビュー - " + Label(2));
  ExpectSamePagesAsTheRenderer(2);

  // Each of the three options.
  static_cast<QAbstractButton*>(d.Control(kNameLeft))->click();
  // Kept before the second click, because the preview's pages are replaced when the option
  // changes.
  const double left = TextX(Label(2));
  static_cast<QAbstractButton*>(d.Control(kNameRight))->click();
  EXPECT_GT(TextX(Label(2)), left) << "the label moved right";
  ExpectSamePagesAsTheRenderer(2);
  static_cast<QComboBox*>(d.Control(kFirstMonth))->setCurrentIndex(0);  // January first
  // With January first the months run from 1 to 12. A year starting in April would put December
  // before January and fail here.
  EXPECT_LT(TextX("1月"), TextX("12月"));
  ExpectSamePagesAsTheRenderer(2);
  auto* asOf = static_cast<QLineEdit*>(d.Control(kNowText));
  asOf->clear();
  // A single event carries the whole text, which the line edit inserts as if typed. The box was
  // cleared first so that nothing else remains in it.
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                  QStringLiteral("2030年3月現在"));
  QApplication::sendEvent(asOf, &typed);
  EXPECT_GE(TextX("2030年3月現在"), 0);
  ExpectSamePagesAsTheRenderer(2);

  // Esc closes it, and its size and zoom are kept in their own section.
  QTest::keyClick(&d.Preview(), Qt::Key_Escape);
  EXPECT_FALSE(d.Preview().isVisible());
  // The preview's values are read through QSettingsProfile, not through the in-memory profile the
  // fixture gives the window.
  QSettingsProfile section(QStringLiteral("Preview"));
  EXPECT_EQ(section.ReadInt("Width"), d.Preview().width());
  EXPECT_EQ(section.ReadInt("Zoom"), 0);
  QSettingsProfile last;
  EXPECT_FALSE(last.ReadInt("Width").has_value()) << "not among the values of Last";
}

TEST_F(PreviewTest, TheListMenuOpensItOnTheSelectedRowAndItZooms) {
  CTovariDlg& d = Open();
  ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "m.csv", 2)));
  d.show();
  d.List().selectRow(0);
  d.RunCommand(list_menu::kPreview);
  ASSERT_TRUE(d.Preview().isVisible());
  EXPECT_EQ(Title().toStdString(), "プレビュー - " + Label(0));
  EXPECT_EQ(d.Preview().Zoom(), 0) << "fitted to the window at first";
  QTest::keyClick(&d.Preview(), Qt::Key_Plus, Qt::ControlModifier);
  const int zoomed = d.Preview().Zoom();
  EXPECT_GT(zoomed, 0);
  QTest::keyClick(&d.Preview(), Qt::Key_Minus, Qt::ControlModifier);
  // Only the direction is checked, so the size of a zoom step may change without breaking the
  // test.
  EXPECT_LT(d.Preview().Zoom(), zoomed);
  // Loading another file follows its first company.
  ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "n.csv", 4)));
  // The preview stays open over the load, and its title must now match row 0 of the new table.
  EXPECT_EQ(Title().toStdString(), "プレビュー - " + Label(0));
  d.Preview().Close();
}

TEST_F(PreviewTest, TheMenuKeyOpensTheListMenuOnTheCurrentRowAndItsPreview) {
  CTovariDlg& d = Open();
  ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "k.csv", 30)));
  d.show();
  d.List().setFocus();
  d.List().setCurrentIndex(d.List().model()->index(25, 1));
  // Finds the entry by its text, so the order of the menu does not matter here. Returning null
  // means that nothing was chosen, and the preview would stay closed.
  d.SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
    for (QAction* action : menu.actions())
      if (action->text() == QStringLiteral("プレビュー(&V)")) return action;
    return nullptr;
  });
  // Wherever the mouse is: the keyboard's menu stands for the current row.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(2, 2),
                        d.List().mapToGlobal(QPoint(2, 2)));
  // The event's point lies in the list's top left corner, away from row 25. A menu opened for the
  // row under that point would give another title.
  QApplication::sendEvent(&d.List(), &key);
  ASSERT_TRUE(d.Preview().isVisible());
  EXPECT_EQ(Title().toStdString(), "プレビュー - " + Label(25));
  d.Preview().Close();
}

}  // namespace
}  // namespace rimbalo
