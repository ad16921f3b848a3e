#pragma once
#include <QTableView>
#include <vector>

#include "data/CompanyTable.h"
#include "dialog/ColumnWidths.h"

namespace rimbalo {

class CompanyTableModel;

// The company list (main_dialog::kList): a grid of whole-row, extended selection over the
// company table, unsorted, with the check box in column 0.
class CompanyListView : public QTableView {
  Q_OBJECT
 public:
  explicit CompanyListView(QWidget* parent = nullptr);

  // Shows `model`'s table and gives every column its first width of 60 pixels.
  void SetTableModel(CompanyTableModel* model);
  // Sets every column's width by the shared rule (rimbalo::FitColumnWidths) in the
  // list's font.
  void FitColumnWidths(const CompanyTable& table);
  // The selected rows in ascending order.
  std::vector<int> SelectedRows() const;
  // Whether row `row` is selected.
  bool IsSelected(int row) const;

 protected:
  // Space ticks or clears every selected row, whichever column has the focus.
  void keyPressEvent(QKeyEvent* event) override;
  // Draws the focus frame round the whole current row, not one cell.
  void paintEvent(QPaintEvent* event) override;
  // Keeps the rows as tall as the font when the window's font changes.
  void changeEvent(QEvent* event) override;
};

// How `font` sizes the list's texts, for the shared width rule.
TextMetrics ListTextMetrics(const QFont& font);

}  // namespace rimbalo
