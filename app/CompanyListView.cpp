#include "app/CompanyListView.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPalette>
#include <algorithm>

#include "app/CompanyTableModel.h"

namespace rimbalo {

CompanyListView::CompanyListView(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setShowGrid(true);
  setSortingEnabled(false);
  setWordWrap(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(0);
  horizontalHeader()->setDefaultSectionSize(60);
  horizontalHeader()->setStretchLastSection(false);
  setFrameShape(QFrame::StyledPanel);
  // The selection is shown only while the list has the focus.
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::Text));
  setPalette(p);
}

void CompanyListView::SetTableModel(CompanyTableModel* model) {
  setModel(model);
  for (int c = 0; c < kColumnCount; ++c) setColumnWidth(c, 60);
}

void CompanyListView::FitColumnWidths(const CompanyTable& table) {
  const QFontMetrics fm(font());
  for (int c = 0; c < kColumnCount; ++c) {
    int widest = fm.horizontalAdvance(model()->headerData(c, Qt::Horizontal).toString());
    for (std::string_view text : table.DistinctCellTexts(c)) {
      widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(
                                    text.data(), static_cast<qsizetype>(text.size()))));
    }
    setColumnWidth(c, widest + (c == kCodeColumn ? 30 : 15));
  }
}

std::vector<int> CompanyListView::SelectedRows() const {
  std::vector<int> rows;
  if (!selectionModel()) return rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool CompanyListView::IsSelected(int row) const {
  return selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
}

}  // namespace rimbalo
