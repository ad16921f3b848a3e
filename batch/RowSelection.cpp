/*
 * Turns the command line's codes and row ranges into check flags, gathering their union in a local
 * vector that reaches the table only after every code and range has passed, so a fault leaves the
 * flags untouched.
 */
#include "batch/RowSelection.h"

#include <unordered_map>
#include <vector>

#include "res/Ids.h"

namespace rimbalo {

std::optional<UsageError> SelectRows(CompanyTable& table, std::span<const std::string> codes,
                                     std::span<const RowRange> rows) {
  const int count = table.RowCount();
  std::vector<bool> chosen(static_cast<size_t>(count), codes.empty() && rows.empty());

  if (!codes.empty()) {
    // A repeated code stays a repeated code (the reader adds "2" only once): take all.
    std::unordered_map<std::string_view, std::vector<int>> byCode;
    // The keys are views, so the cell text must stay in place while the map is used.
    for (int row = 0; row < count; ++row) byCode[table.CellText(row, kCodeColumn)].push_back(row);
    for (const std::string& code : codes) {
      const auto found = byCode.find(code);
      if (found == byCode.end()) return UsageError{msg::kBatchUnknownCode, code};
      for (int row : found->second) chosen[static_cast<size_t>(row)] = true;
    }
  }
  for (const RowRange& range : rows) {
    if (range.first < 1 || range.last > count || range.first > range.last) {
      // As the user wrote it: one row as its number alone.
      std::string given = std::to_string(range.first);
      if (range.last != range.first) given += "-" + std::to_string(range.last);
      return UsageError{msg::kBatchBadRows, given};
    }
    // Rows count from 1 and the vector from 0: 2-3 sets elements 1 and 2.
    for (int row = range.first; row <= range.last; ++row)
      chosen[static_cast<size_t>(row - 1)] = true;
  }
  // Unchosen rows are written too, which clears checks set earlier.
  for (int row = 0; row < count; ++row) table.SetChecked(row, chosen[static_cast<size_t>(row)]);
  return std::nullopt;
}

}  // namespace rimbalo
