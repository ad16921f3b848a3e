/*
 * Checks the company table's cells, its distinct-text lookup and its check marks. MakeTable builds
 * rows whose contents follow from their position, and Flags turns the marks into one list that a
 * single comparison can judge. Each test builds its own tables, so no state passes from one to
 * another.
 */
#include "data/CompanyTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rimbalo {
namespace {

CompanyTable MakeTable(int rows) {
  CompanyTable table;
  CompanyRow row;
  for (int r = 0; r < rows; ++r) {
    // The same row object is refilled for each record, so it has to be emptied before the next
    // cells are added.
    row.Reset();
    row.AddCell("C" + std::to_string(r));
    row.AddCell(r % 2 ? "奇" : "偶");
    // From column 2 on a cell holds its own column number, so a wrong lookup shows in the text:
    // FigureColumn(1, 2, 11) must read "73".
    for (int c = 2; c < kColumnCount; ++c) row.AddCell(std::to_string(c));
    table.AppendRow(row);
  }
  return table;
}

std::vector<bool> Flags(const CompanyTable& table) {
  std::vector<bool> flags;
  for (int r = 0; r < table.RowCount(); ++r) flags.push_back(table.IsChecked(r));
  return flags;
}

TEST(CompanyTableTest, RowsKeepTheirCells) {
  CompanyTable table = MakeTable(3);
  ASSERT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.CellText(2, 0), "C2");
  EXPECT_EQ(table.CellText(1, 1), "奇");
  EXPECT_EQ(table.CellText(1, FigureColumn(1, 2, 11)), "73");
  EXPECT_EQ(table.CellText(3, 0), "");  // out of range reads as empty
  EXPECT_EQ(Flags(table), std::vector<bool>(3, false));
  table.Clear();
  EXPECT_EQ(table.RowCount(), 0);
}

TEST(CompanyTableTest, DistinctCellTextsGivesEachTextOnce) {
  const CompanyTable table = MakeTable(5);
  // Five rows alternate between two names, while the codes C0 to C4 all differ.
  const auto names = table.DistinctCellTexts(kNameColumn);
  EXPECT_EQ(names, (std::vector<std::string_view>{"偶", "奇"}));
  EXPECT_EQ(table.DistinctCellTexts(kCodeColumn).size(), 5u);
  EXPECT_TRUE(CompanyTable().DistinctCellTexts(0).empty());
}

TEST(CompanyTableTest, ApplyStoredChecksGoesByPositionAsFarAsItCan) {
  struct Case {
    int rows;
    int storedCount;
    std::vector<uint8_t> flags;
    std::vector<bool> expected;
  };
  // Marks reach as far as the smallest of row count, stored count and flag bytes; later rows stay
  // unchecked. Any nonzero byte checks its row, as the 2 in the first case does.
  const Case cases[] = {
      {8, 5, {1, 0, 2, 0, 1}, {1, 0, 1, 0, 1, 0, 0, 0}},
      {5, 8, {0, 1, 1, 0, 0, 1, 1, 1}, {0, 1, 1, 0, 0}},
      {4, 4, {1, 1}, {1, 1, 0, 0}},  // fewer bytes than the stored count
      {3, 2, {1, 1, 1}, {1, 1, 0}},  // more bytes than the stored count
      {3, 0, {1, 1, 1}, {0, 0, 0}},
      {3, -1, {1, 1, 1}, {0, 0, 0}},
      {0, 3, {1, 1, 1}, {}},
  };
  for (const Case& c : cases) {
    CompanyTable table = MakeTable(c.rows);
    table.ApplyStoredChecks(c.storedCount, c.flags);
    EXPECT_EQ(Flags(table), c.expected) << c.rows << " rows, stored " << c.storedCount;
  }
}

TEST(CompanyTableTest, CheckCommands) {
  CompanyTable table = MakeTable(7);
  const std::vector<int> none;
  CheckSelected(table, none);
  EXPECT_EQ(table.CheckedCount(), 0);

  const std::vector<int> selected{2, 5, 9, -1};  // rows a stale view might still report
  CheckSelected(table, selected);
  // With seven rows, 9 and -1 lie outside the table and must be skipped without disturbing rows 2
  // and 5.
  EXPECT_EQ(Flags(table), (std::vector<bool>{0, 0, 1, 0, 0, 1, 0}));

  const auto before = Flags(table);
  InvertChecks(table);
  EXPECT_EQ(Flags(table), (std::vector<bool>{1, 1, 0, 1, 1, 0, 1}));
  InvertChecks(table);
  EXPECT_EQ(Flags(table), before);

  CheckAll(table);
  EXPECT_EQ(table.CheckedCount(), 7);
  const std::vector<int> some{0, 6};
  UncheckSelected(table, some);
  EXPECT_EQ(Flags(table), (std::vector<bool>{0, 1, 1, 1, 1, 1, 0}));
  UncheckAll(table);
  EXPECT_EQ(table.CheckedCount(), 0);

  CompanyTable empty;  // nothing to do, nothing to break
  CheckAll(empty);
  InvertChecks(empty);
  CheckSelected(empty, selected);
  EXPECT_EQ(empty.RowCount(), 0);
}

}  // namespace
}  // namespace rimbalo
