#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rimbalo {

inline constexpr int kColumnCount = 74;  // code, name, 72 figures
inline constexpr int kCodeColumn = 0;
inline constexpr int kNameColumn = 1;

// Column of the figure of `kind` (0 sales, 1 ordinary profit), `year` (0 current,
// 1 previous, 2 the one before) and `month` (0..11 from the fiscal first month).
constexpr int FigureColumn(int kind, int year, int month) {
  return 2 + 36 * kind + 12 * year + month;
}

// One company as the reader builds it: the 74 cell texts packed in one buffer.
class CompanyRow {
 public:
  // Appends the next cell; cells must be added in column order, 74 in all.
  void AddCell(std::string_view text);
  int CellCount() const { return static_cast<int>(ends_.size()); }
  std::string_view Cell(int column) const;
  void Reset();

 private:
  friend class CompanyTable;  // copies a row's buffer in one piece
  std::string text_;
  std::vector<uint32_t> ends_;  // end offset of each cell in text_
};

// The ordered rows of the company list, with their check flags. Rows live in one
// shared character buffer with per-row offsets, so a row costs no heap strings; figures
// "0" at the end of a row are not stored at all, so a short line costs little more than
// its text.
class CompanyTable {
 public:
  void Clear();
  // Makes room for `rows` rows holding `textBytes` bytes of cell text in all, so a load
  // of known size does not regrow its buffers.
  void Reserve(int rows, size_t textBytes);
  void AppendRow(const CompanyRow& row);  // added unchecked
  int RowCount() const;
  std::string_view CellText(int row, int column) const;
  bool IsChecked(int row) const;
  void SetChecked(int row, bool checked);
  int CheckedCount() const;

  // Puts stored flags on rows by position: row i takes flags[i] while i is below the
  // row count, `storedCount` and the number of flags. Nothing when storedCount <= 0.
  void ApplyStoredChecks(int storedCount, std::span<const uint8_t> flags);

  // Every distinct text of `column`, each once, so a view can measure each only once.
  std::vector<std::string_view> DistinctCellTexts(int column) const;

 private:
  // Cells stored for `row`; the columns after them read "0".
  size_t StoredCells(int row) const;

  std::string text_;                 // all stored cells of all rows, back to back
  std::vector<uint64_t> rowStart_;   // offset of each row's first cell in text_
  std::vector<uint64_t> endsStart_;  // index of each row's first cell end in cellEnds_
  std::vector<uint32_t> cellEnds_;   // end of each stored cell, from its row's start
  std::vector<uint8_t> checked_;
};

// The check commands. `selectedRows` are the row indexes the view reports as selected.
void CheckAll(CompanyTable& table);
void UncheckAll(CompanyTable& table);
void CheckSelected(CompanyTable& table, std::span<const int> selectedRows);
void UncheckSelected(CompanyTable& table, std::span<const int> selectedRows);
void InvertChecks(CompanyTable& table);

}  // namespace rimbalo
