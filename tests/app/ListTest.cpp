/*
 * Checks the company list inside the main window: headers, alignments, column widths, check boxes,
 * the Space key and the context menu. Most tests write a data file, load it through the window and
 * compare the view and its model with the company table, which holds the ticks. Fitted widths are
 * measured again here with the list's own font. The menu is handed to a callback that picks an
 * entry, so nothing waits for a click.
 */
#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

#include "app/CompanyListView.h"
#include "app/CompanyTableModel.h"
#include "res/Ids.h"
#include "tests/app/DialogFixture.h"

namespace rimbalo {
namespace {

using ListTest = DialogFixture;

TEST_F(ListTest, HeadersAlignmentsAndFirstWidths) {
  CTovariDlg& d = Open();
  QAbstractItemModel* model = d.List().model();
  // The code, the name and six blocks of twelve months: 2 + 6 * 12 = 74. The blocks start at
  // columns 2, 14, 26, 38, 50 and 62.
  ASSERT_EQ(model->columnCount(), 74);
  struct Case {
    int column;
    const char* header;
    Qt::Alignment horizontal;
  };
  const Case cases[] = {
      {0, "№またはコード", Qt::AlignHCenter}, {1, "社名", Qt::AlignLeft},
      {2, "当期(売)1", Qt::AlignRight},       {13, "当期(売)12", Qt::AlignRight},
      {14, "前期(売)1", Qt::AlignRight},      {26, "前々期(売)1", Qt::AlignRight},
      {38, "当期(経)1", Qt::AlignRight},      {50, "前期(経)1", Qt::AlignRight},
      {62, "前々期(経)1", Qt::AlignRight},    {73, "前々期(経)12", Qt::AlignRight},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model->headerData(c.column, Qt::Horizontal).toString(), QString::fromUtf8(c.header));
    const auto align =
        model->headerData(c.column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
    // The value may carry a vertical flag as well, so only its horizontal part is compared.
    EXPECT_EQ(align & Qt::AlignHorizontal_Mask, c.horizontal) << c.column;
  }
  // No file has been loaded yet, so these are the starting widths and not fitted ones.
  for (int c = 0; c < 74; ++c) EXPECT_EQ(d.List().columnWidth(c), 60) << c;
  EXPECT_FALSE(d.List().verticalHeader()->isVisible());
  EXPECT_FALSE(d.List().isSortingEnabled());
}

TEST_F(ListTest, LoadFitsEachColumnToItsWidestText) {
  CTovariDlg& d = Open();
  ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "w.csv", {"A", "A much longer company name", "B"})));
  const QFontMetrics fm(d.List().font());
  auto width = [&](const QString& s) { return fm.horizontalAdvance(s); };
  // Column 0 gets 30 pixels beyond its widest text, the other columns 15. Here the header is wider
  // than the codes, so it sets the width.
  EXPECT_EQ(d.List().columnWidth(0), width(QStringLiteral("№またはコード")) + 30);
  EXPECT_EQ(d.List().columnWidth(1), width(QStringLiteral("A much longer company name")) + 15);
  // Figures: header "当期(売)1" is wider than "2002".
  EXPECT_EQ(d.List().columnWidth(2),
            std::max(width(QStringLiteral("当期(売)1")), width(QStringLiteral("2002"))) + 15);
  // Cells stand as the Win32 list lays them out: the code and the name left, figures right.
  QAbstractItemModel* model = d.List().model();
  for (const auto& [column, align] :
       {std::pair{0, Qt::AlignLeft}, std::pair{1, Qt::AlignLeft}, std::pair{2, Qt::AlignRight}}) {
    // Cells and headers are aligned separately: the code column has a centred header but cells
    // that stand left.
    const auto cell = model->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_EQ(cell & Qt::AlignHorizontal_Mask, align) << column;
  }
}

TEST_F(ListTest, FittedWidthsMatchMeasuringEveryCell) {
  CTovariDlg& d = Open();
  // Figures of many shapes, and texts that are not figures at all.
  const QString path = QDir(dir.path()).filePath("shapes.csv");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const char* figures[] = {"1",      "-98765432", "1,234,567", "11111111", "+0.5",
                           "\"12\"", "abc",       "１２３",    "  7 ",     "W"};
  for (int r = 0; r < 10; ++r) {
    std::string line = "c" + std::to_string(r) + ",name" + std::to_string(r * 37);
    // 7 and 10 have no common factor, so over the ten rows each c takes all ten shapes once, in a
    // different order of rows: for c = 2 the entries are 2, 9, 6 and so on.
    for (int c = 2; c < 74; ++c) line += std::string(",") + figures[(r * 7 + c) % 10];
    file.write((line + "\n").c_str());
  }
  // Closing writes out what is still buffered; without it the load could see a shortened file.
  file.close();
  ASSERT_TRUE(d.LoadFile(path));
  const QFontMetrics fm(d.List().font());
  for (int c = 0; c < 74; ++c) {
    int widest = fm.horizontalAdvance(d.List().model()->headerData(c, Qt::Horizontal).toString());
    for (int r = 0; r < d.Table().RowCount(); ++r) {
      // The texts are read back from the table and not from the array above, so the expected width
      // holds whatever the loader makes of the commas, quotes and spaces.
      const std::string_view text = d.Table().CellText(r, c);
      widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(
                                    text.data(), static_cast<qsizetype>(text.size()))));
    }
    EXPECT_EQ(d.List().columnWidth(c), widest + (c == 0 ? 30 : 15)) << "column " << c;
  }
}

TEST_F(ListTest, CheckBoxesAndCheckCommands) {
  CTovariDlg& d = Open();
  ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "c.csv", 7)));
  CompanyTable& t = d.Table();
  QAbstractItemModel* model = d.List().model();
  EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsUserCheckable);
  // Goes through the model with the check-state role, as a view does when a box is clicked, and
  // must arrive in the table.
  EXPECT_TRUE(model->setData(model->index(3, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(t.IsChecked(3));

  static_cast<QPushButton*>(d.Control(main_dialog::kCheckAllButton))->click();
  EXPECT_EQ(t.CheckedCount(), 7);
  static_cast<QPushButton*>(d.Control(main_dialog::kUncheckAllButton))->click();
  EXPECT_EQ(t.CheckedCount(), 0);
  EXPECT_EQ(model->data(model->index(0, 0), Qt::CheckStateRole).value<Qt::CheckState>(),
            Qt::Unchecked);

  // The list's own selection is what the core's selected-row commands act on.
  auto* selection = d.List().selectionModel();
  // Rows widens the single index to its whole row, and Select adds to the selection without
  // clearing it, so rows 2 and 5 end up selected together.
  selection->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection->select(model->index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  d.RunCommand(list_menu::kCheckSelected);
  EXPECT_TRUE(t.IsChecked(2) && t.IsChecked(5) && t.CheckedCount() == 2);
  EXPECT_EQ(model->data(model->index(5, 0), Qt::CheckStateRole).value<Qt::CheckState>(),
            Qt::Checked);
}

TEST_F(ListTest, SpaceTicksEverySelectedRowWhicheverColumnHasTheFocus) {
  CTovariDlg& d = Open();
  ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "s.csv", 5)));
  CompanyListView& list = d.List();
  QItemSelectionModel* selection = list.selectionModel();
  auto space = [&] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&list, &key);
  };
  // Rows 1 to 3 selected, the focus on a figure's column of row 2; row 1 already ticked.
  d.Table().SetChecked(1, true);
  selection->select(QItemSelection(list.model()->index(1, 0), list.model()->index(3, 73)),
                    QItemSelectionModel::ClearAndSelect);
  // NoUpdate moves the focus and leaves the selection as it is; a plain setCurrentIndex on the
  // view would select anew.
  selection->setCurrentIndex(list.model()->index(2, 40), QItemSelectionModel::NoUpdate);
  // The ticks are mixed at this point, yet all three rows must come out ticked. Inverting each row
  // by itself would have cleared row 1.
  space();
  for (int row = 0; row < 5; ++row)
    EXPECT_EQ(d.Table().IsChecked(row), row >= 1 && row <= 3) << row;
  space();
  for (int row = 0; row < 5; ++row) EXPECT_FALSE(d.Table().IsChecked(row)) << row;
  // A current row outside the selection is toggled alone.
  selection->setCurrentIndex(list.model()->index(4, 5), QItemSelectionModel::NoUpdate);
  // Rows 1 to 3 are still selected, but the focus is on row 4, so they must stay unticked.
  space();
  for (int row = 0; row < 5; ++row) EXPECT_EQ(d.Table().IsChecked(row), row == 4) << row;
}

TEST_F(ListTest, MenuOpensOnlyOnARowCentredOnTheCursor) {
  CTovariDlg& d = Open();
  d.show();
  int opened = 0;
  QStringList items;
  QPoint shownAt;
  int menuWidth = 0;
  d.SetMenuRunner([&](QMenu& menu, const QPoint& at) -> QAction* {
    ++opened;
    items.clear();
    for (QAction* a : menu.actions()) items << (a->isSeparator() ? "-" : a->text());
    shownAt = at;
    menuWidth = menu.sizeHint().width();
    // Separators count as actions: 0 and 1 are the selected-row commands, 2 a separator, 3 the
    // inversion, 4 a separator, 5 the wanted entry.
    return menu.actions().at(5);  // すべての行にチェックする
  });
  d.ShowListMenu(QPoint(10, 10));  // empty list
  EXPECT_EQ(opened, 0);

  ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "m.csv", 3)));
  // Five pixels under the last of the three rows: inside the list, but on no row. The check that
  // follows makes sure that this point is still within the viewport.
  const int below = d.List().rowViewportPosition(2) + d.List().rowHeight(2) + 5;
  ASSERT_LT(below, d.List().viewport()->height());
  d.ShowListMenu(QPoint(10, below));
  EXPECT_EQ(opened, 0);

  d.ShowListMenu(QPoint(10, d.List().rowViewportPosition(1) + 2));
  ASSERT_EQ(opened, 1);
  EXPECT_EQ(items, (QStringList{"選択行にチェックする(&S)", "選択行のチェックを外す(&U)", "-",
                                "全チェックのON/OFF反転(&R)", "-", "すべての行にチェックする(&A)",
                                "すべての行のチェックを外す(&F)", "-", "プレビュー(&V)"}));
  // The place comes from the mouse cursor and not from the point passed in. A menu 200 pixels wide
  // starts 100 to the left of the cursor.
  EXPECT_EQ(shownAt, QPoint(QCursor::pos().x() - menuWidth / 2, QCursor::pos().y()));
  // The action returned by the callback is carried out as if the user had picked it.
  EXPECT_EQ(d.Table().CheckedCount(), 3);
}

}  // namespace
}  // namespace rimbalo
