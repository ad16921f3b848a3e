/*
 * Turns a list column's index into its header text and alignments, with headers sharing the cells'
 * alignment except over the code column.
 */
#include "dialog/ColumnHeader.h"

#include "data/CompanyTable.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {

std::string ColumnHeader(int column) {
  if (column == kCodeColumn) return FormatString(msg::kColumnCode, {});
  if (column == kNameColumn) return FormatString(msg::kColumnName, {});
  // Order matters: each entry serves twelve consecutive columns.
  static const int kGroups[] = {msg::kColumnSales,        msg::kColumnSalesBefore,
                                msg::kColumnSalesEarlier, msg::kColumnProfit,
                                msg::kColumnProfitBefore, msg::kColumnProfitEarlier};
  // Must be 0 to 71 to stay inside kGroups; column 15 gives 13, so entry 1, number 2.
  const int figure = column - 2;
  return FormatString(kGroups[figure / 12], {std::to_string(figure % 12 + 1)});
}

ColumnAlign HeaderAlignment(int column) {
  if (column == kCodeColumn) return ColumnAlign::kCentre;
  return CellAlignment(column);
}

ColumnAlign CellAlignment(int column) {
  return column == kCodeColumn || column == kNameColumn ? ColumnAlign::kLeft : ColumnAlign::kRight;
}

}  // namespace rimbalo
