#pragma once
#include <vector>

namespace rimbalo {

// The company list as the dialog core sees it. The core's `CompanyTable` is the only store
// of rows and check flags; the list shows it. A click on a row's check box goes to
// `MainDialog::SetRowChecked`.
class CompanyListControl {
 public:
  virtual ~CompanyListControl() = default;
  // The rows were replaced: show the table anew, keeping the column widths.
  virtual void Reload() = 0;
  // Sets every column's width from its texts, after a successful load.
  virtual void FitColumnWidths() = 0;
  // Check flags (or texts) changed on any row, the row count staying.
  virtual void RepaintRows() = 0;
  // The selected rows in ascending order.
  virtual std::vector<int> SelectedRows() const = 0;
};

}  // namespace rimbalo
