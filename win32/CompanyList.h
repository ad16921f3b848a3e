#pragma once
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "data/CompanyTable.h"

namespace rimbalo::win32 {

// The company list control (1000) as a virtual report list: the rows live only in the
// company table; the control asks for the texts and check boxes of the rows it paints.
class CompanyList {
 public:
  CompanyList(HWND list, const CompanyTable& table);

  // Extended styles and the 74 columns, each 60 pixels wide.
  void CreateColumns();
  // Tells the control the table's row count after a load.
  void RowsChanged();
  // Repaints the check boxes after the table's flags changed.
  void ChecksChanged();
  // Every column's width by the shared rule (rimbalo::FitColumnWidths), measured with
  // GetTextExtentPoint32W in the list's font.
  void FitColumnWidths();
  std::vector<int> SelectedRows() const;
  int ColumnWidth(int column) const;

  // Answers LVN_GETDISPINFO: a cell's text and a row's check box.
  void FillDisplayInfo(NMLVDISPINFOW& info);
  // The row whose check box is at `point` (client coordinates), or -1.
  int CheckBoxRowAt(POINT point) const;
  int FocusedRow() const;
  HWND Handle() const { return list_; }

 private:
  HWND list_;
  const CompanyTable& table_;
  std::wstring cellBuffer_;  // the text last handed to the control, alive until the next
};

}  // namespace rimbalo::win32
