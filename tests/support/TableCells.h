#pragma once
#include <string>
#include <vector>

#include "data/CompanyTable.h"

namespace rimbalo::test {

// Every cell of every row of `table` as text, rows in order.
inline std::vector<std::vector<std::string>> Cells(const CompanyTable& table) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < table.RowCount(); ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < kColumnCount; ++c) cells.emplace_back(table.CellText(r, c));
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace rimbalo::test
