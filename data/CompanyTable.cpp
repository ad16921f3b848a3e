#include "data/CompanyTable.h"

#include <algorithm>

#include "data/RowTextSet.h"

namespace rimbalo {

void CompanyTable::Clear() {
  // Release the memory too: a smaller file should not keep the last one's buffers.
  std::string().swap(text_);
  std::vector<uint64_t>().swap(rowStart_);
  std::vector<uint64_t>().swap(endsStart_);
  std::vector<uint32_t>().swap(cellEnds_);
  std::vector<uint8_t>().swap(checked_);
}

void CompanyTable::Reserve(int rows, size_t textBytes) {
  if (rows > 0) {
    rowStart_.reserve(static_cast<size_t>(rows));
    endsStart_.reserve(static_cast<size_t>(rows));
    checked_.reserve(static_cast<size_t>(rows));
    // As many cells per row as the rows so far hold, or all of them before any row.
    const double perRow =
        RowCount() == 0 ? kColumnCount : static_cast<double>(cellEnds_.size()) / RowCount();
    cellEnds_.reserve(static_cast<size_t>(perRow * rows) + kColumnCount);
  }
  text_.reserve(textBytes);
}

void CompanyTable::AppendRow(const CompanyRow& row) {
  // Cells the row lacks read as empty, so they are stored (empty); cells past the last
  // column are dropped; "0" cells at the end are left out, as unstored cells read "0".
  size_t cells = kColumnCount;
  if (row.ends_.size() >= kColumnCount) {
    while (cells > 0 && row.Cell(static_cast<int>(cells) - 1) == "0") --cells;
  }
  const size_t given = std::min(cells, row.ends_.size());
  const uint32_t used = given == 0 ? 0 : row.ends_[given - 1];
  rowStart_.push_back(text_.size());
  endsStart_.push_back(cellEnds_.size());
  cellEnds_.insert(cellEnds_.end(), row.ends_.begin(), row.ends_.begin() + given);
  cellEnds_.resize(cellEnds_.size() + (cells - given), used);
  checked_.push_back(0);
  text_.append(row.text_, 0, used);
}

size_t CompanyTable::StoredCells(int row) const {
  const size_t end =
      static_cast<size_t>(row) + 1 < endsStart_.size() ? endsStart_[row + 1] : cellEnds_.size();
  return end - endsStart_[row];
}

int CompanyTable::RowCount() const {
  return static_cast<int>(rowStart_.size());
}

std::string_view CompanyTable::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= kColumnCount) return {};
  if (static_cast<size_t>(column) >= StoredCells(row)) return "0";
  const uint32_t* ends = cellEnds_.data() + endsStart_[row];
  const uint32_t begin = column == 0 ? 0 : ends[column - 1];
  return std::string_view(text_).substr(rowStart_[row] + begin, ends[column] - begin);
}

bool CompanyTable::IsChecked(int row) const {
  return row >= 0 && row < RowCount() && checked_[row] != 0;
}

void CompanyTable::SetChecked(int row, bool checked) {
  if (row >= 0 && row < RowCount()) checked_[row] = checked ? 1 : 0;
}

int CompanyTable::CheckedCount() const {
  return static_cast<int>(std::count(checked_.begin(), checked_.end(), uint8_t{1}));
}

void CompanyTable::ApplyStoredChecks(int storedCount, std::span<const uint8_t> flags) {
  if (storedCount <= 0) return;
  const size_t limit =
      std::min({static_cast<size_t>(RowCount()), static_cast<size_t>(storedCount), flags.size()});
  for (size_t i = 0; i < limit; ++i) checked_[i] = flags[i] != 0 ? 1 : 0;
}

std::vector<std::string_view> CompanyTable::DistinctCellTexts(int column) const {
  std::vector<std::string_view> texts;
  if (column < 0 || column >= kColumnCount) return texts;
  RowTextSet seen(*this, column, static_cast<size_t>(RowCount()));
  for (int row = 0; row < RowCount(); ++row) {
    if (seen.Insert(row)) texts.push_back(CellText(row, column));
  }
  return texts;
}

}  // namespace rimbalo
