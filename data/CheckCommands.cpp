/*
 * Carries out the check commands by setting flags row by row on the table, which holds all the
 * state.
 */
#include "data/CompanyTable.h"

namespace rimbalo {

void CheckAll(CompanyTable& table) {
  for (int row = 0; row < table.RowCount(); ++row) table.SetChecked(row, true);
}

void UncheckAll(CompanyTable& table) {
  for (int row = 0; row < table.RowCount(); ++row) table.SetChecked(row, false);
}

// Sets instead of toggling, so a row listed twice ends up the same.
void CheckSelected(CompanyTable& table, std::span<const int> selectedRows) {
  for (int row : selectedRows) table.SetChecked(row, true);  // out of range is ignored
}

void UncheckSelected(CompanyTable& table, std::span<const int> selectedRows) {
  for (int row : selectedRows) table.SetChecked(row, false);
}

void InvertChecks(CompanyTable& table) {
  for (int row = 0; row < table.RowCount(); ++row) {
    table.SetChecked(row, !table.IsChecked(row));
  }
}

}  // namespace rimbalo
