#include "dialog/ColumnTextScan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rimbalo {
namespace {

// A table whose every column cycles through `texts`, `rows` rows long.
CompanyTable CyclingTable(const std::vector<std::string>& texts, int rows) {
  CompanyTable table;
  CompanyRow row;
  for (int r = 0; r < rows; ++r) {
    row.Reset();
    for (int c = 0; c < kColumnCount; ++c) row.AddCell(texts[(r + c) % texts.size()]);
    table.AppendRow(row);
  }
  return table;
}

// Figures and other texts with digits fold into shapes, other texts are kept once each, and
// scanning on several threads (a big table) finds the same as on one.
TEST(ColumnTextScanTest, FiguresBecomeShapesOtherTextsStayOnce) {
  const std::vector<std::string> texts = {"-123", "45", "1,234", "abc", "abc",    "",
                                          "+7",   "-",  "９９",  "98",  "第12期", "第34期"};
  for (int rows : {12, 3000}) {
    SCOPED_TRACE(rows);
    const CompanyTable table = CyclingTable(texts, rows);
    for (int threads : {1, 3}) {
      const std::vector<ColumnTexts> columns = ScanColumnTexts(table, true, threads);
      ASSERT_EQ(columns.size(), static_cast<size_t>(kColumnCount));
      for (int c : {0, 1, 40, kColumnCount - 1}) {
        const ColumnTexts& got = columns[c];
        std::bitset<64> plain;
        for (int bit : {32 + 3, 2, 0, 32}) plain.set(bit);  // -000, 00 (45, 98), "", "-"
        EXPECT_EQ(got.plainShapes, plain) << c;
        auto shapes = got.otherShapes;
        std::sort(shapes.begin(), shapes.end());
        EXPECT_EQ(shapes, (std::vector<std::string>{"+0", "0,000"})) << c;
        EXPECT_EQ(got.textShapes, (std::vector<std::string>{"第00期"})) << c;
        std::vector<std::string> others(got.texts.begin(), got.texts.end());
        std::sort(others.begin(), others.end());
        EXPECT_EQ(others, (std::vector<std::string>{"abc", "９９"})) << c;
      }
    }
  }
  // Without tabular digits every distinct text is kept as it is.
  const std::vector<ColumnTexts> plain = ScanColumnTexts(CyclingTable(texts, 12), false, 1);
  EXPECT_TRUE(plain[0].plainShapes.none());
  EXPECT_TRUE(plain[0].otherShapes.empty());
  EXPECT_TRUE(plain[0].textShapes.empty());
  EXPECT_EQ(plain[0].texts.size(), texts.size() - 1);
}

}  // namespace
}  // namespace rimbalo
