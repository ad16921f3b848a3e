#include "dialog/ColumnWidths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/Utf8Text.h"
#include "dialog/ColumnHeader.h"

namespace rimbalo {
namespace {

// A font with known advances whose exact widths differ from their sum by `extra` (kerning,
// shaping), its em sized so that a text may be up to one pixel a character wider than its
// sum.
struct FakeFont {
  double digitOne = 6;  // 6 like every digit (tabular) unless a case says otherwise
  std::map<std::string, int> extra;
  long measured = 0;

  double Advance(char32_t ch) const {
    if (ch == U'1') return digitOne;
    if (ch >= U'0' && ch <= U'9') return 6;
    if (ch < 0x80) return 5 + ch % 3;
    return 10;
  }
  int Width(std::string_view text) {
    ++measured;
    double sum = 0;
    for (size_t pos = 0; pos < text.size();) {
      const long cp = DecodeUtf8(text, pos);
      if (cp < 0) return 1000;  // the toolkit's replacement glyphs, unknown to the bound
      sum += Advance(static_cast<char32_t>(cp));
    }
    const auto it = extra.find(std::string(text));
    return static_cast<int>(sum) + (it == extra.end() ? 0 : it->second);
  }
  TextMetrics Metrics() {
    return {[this](std::string_view t) { return Width(t); },
            [this](char32_t ch) { return Advance(ch); }, 1 / kKerningSlackPerEm};
  }
};

// A table of `rows` given as code, name and first figure; the other figures read "0".
CompanyTable MakeTable(const std::vector<std::vector<std::string>>& rows) {
  CompanyTable table;
  CompanyRow row;
  for (const auto& cells : rows) {
    row.Reset();
    for (const std::string& cell : cells) row.AddCell(cell);
    table.AppendRow(row);
  }
  return table;
}

// The plain rule: every distinct text measured.
std::vector<int> MeasuringEverything(const CompanyTable& table, FakeFont& font) {
  std::vector<int> widths;
  for (int c = 0; c < kColumnCount; ++c) {
    int widest = font.Width(ColumnHeader(c));
    for (std::string_view text : table.DistinctCellTexts(c))
      widest = std::max(widest, font.Width(text));
    widths.push_back(widest + (c == kCodeColumn ? 30 : 15));
  }
  return widths;
}

// Each case has a text that a wrong skip would lose.
TEST(ColumnWidthsTest, SameWidthsAsMeasuringEveryText) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> rows;
    std::map<std::string, int> extra;
    double digitOne = 6;
  };
  const std::vector<Case> cases = {
      {"a narrower sum, widened by shaping within the slack, wins",
       {{"1", "ああああ", "5"}, {"2", "ccccccc", "6"}},
       {{"ccccccc", 6}}},
      {"kerning makes the widest sum narrower than the next",
       {{"1", "ああああ", "5"}, {"2", "ccccccc", "6"}},
       {{"ああああ", -8}}},
      {"shaping beyond the slack: every text is measured",
       {{"1", "ああああ", "5"}, {"2", "aa", "6"}, {"3", "b", "7"}},
       {{"ああああ", 9}, {"b", 60}}},
      {"digits of different advances: figures measured one by one",
       {{"1", "x111", "1111111"}, {"2", "y999", "9999999"}, {"3", "z10", "-1000000"}},
       {},
       9},
      {"the header is the widest", {{"1", "x", "5"}}, {}},
      {"texts with digits, measured by shape",
       {{"1", "第12期", "5"}, {"2", "第345期", "6"}, {"3", "第999期", "7"}},
       {}},
      {"no UTF-8 is measured, never bounded", {{"1", "\xff\xfe", "5"}, {"2", "ああああ", "6"}}, {}},
      {"figures with a plus and separators, an empty name, a lone sign",
       {{"0001", "x", "+1,234,567.5"}, {"12", "", "12 345"}, {"7", "y", "-"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CompanyTable table = MakeTable(c.rows);
    FakeFont font{c.digitOne, c.extra};
    FakeFont reference = font;
    for (int threads : {1, 2}) {
      EXPECT_EQ(FitColumnWidths(table, font.Metrics(), threads),
                MeasuringEverything(table, reference));
    }
  }
}

// Of many names only those whose bound could beat the widest are measured.
TEST(ColumnWidthsTest, MeasuresFewOfManyTexts) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 3000; ++i) {
    std::string name = std::string(i % 7 == 0 ? "株式会社" : "") + "商事" +
                       std::string(static_cast<size_t>(i % 5), 'a');
    for (int n = i; n > 0; n /= 8) name += static_cast<char>('a' + n % 8);
    rows.push_back({std::to_string(i), name, std::to_string(i * 37 % 1000 - 500)});
  }
  const CompanyTable table = MakeTable(rows);
  FakeFont font;
  FakeFont reference;
  FitCounts counts;
  EXPECT_EQ(FitColumnWidths(table, font.Metrics(), 2, &counts),
            MeasuringEverything(table, reference));
  EXPECT_EQ(counts.texts, static_cast<long>(table.DistinctCellTexts(kNameColumn).size()));
  EXPECT_EQ(counts.measured, font.measured);
  EXPECT_LT(counts.measured, 500) << "names bounded below the widest were measured";
}

}  // namespace
}  // namespace rimbalo
